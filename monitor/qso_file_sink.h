// Where the QSO splitter's QSOs go in a run of the monitor command: QSO
// files in the output directory, a note for each new QSO in the working
// window, the heap each QSO takes.  Shared by the split of a capture file
// and the live run on a KISS port.
//
// The working window: a frame at (8, 6)-(68, B), B the 0-based last row of
// the current text window minus 10, the source's name on the top frame
// line ("   sortiere: <name> "), the bottom frame line free for a progress
// bar or the live line, the text window inside the frame.  Each new QSO
// writes an empty line, "QSO <k>  von <from> mit <to>" and
// "Dateiname:<file>" there in the fragment colour.
//
// Limits: at most kMaxQsos QSOs open at once, and each takes
// kQsoRecordBytes of the heap while it is open; the 201st, or a heap that
// would then keep less than two screens free, ends the program with its
// fatal box, after what was written so far has gone to the QSO files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitor_split.h"
#include "monitor/qso_file.h"
#include "monitor/qso_splitter.h"

namespace velk {

class QsoFileSink : public QsoSink {
 public:
  /// source_name: what the QSO files' line 4 and the window's title name.
  QsoFileSink(const MonitorContext& ctx, std::string source_name, std::string output_path);
  ~QsoFileSink() override;
  QsoFileSink(const QsoFileSink&) = delete;
  QsoFileSink& operator=(const QsoFileSink&) = delete;

  /// The splitter's table, whose QSOs go to disk before a fatal end.
  void SetTable(QsoTable* table) { table_ = table; }
  /// Opens the working window.
  void OpenWindow();
  /// 0-based row of the window's bottom frame line.
  int bar_row() const { return bar_row_; }

  void BeginQso(int number, int open, QsoRecord& record) override;
  void EndQso(QsoRecord& record) override;
  void Write(QsoRecord& record, std::string_view bytes) override { writer_.Write(record, bytes); }
  void FrameTaken(const MonitorFrame& frame, FrameFate fate, const QsoRecord* record, int seq) override;
  void FrameMissing(QsoRecord& record, int seq) override;
  /// The capture line being read, for the observer (0: none).
  void SetLine(int64_t line) { line_ = line; }

  /// Appends what every open QSO has gathered to its file.
  void DrainAll();
  /// DrainAll that ignores failures (the program is ending already).
  void DrainAllQuietly() noexcept;

  /// QSO files made so far.
  int qso_files() const { return qso_files_; }
  QsoFileWriter& writer() { return writer_; }

 private:
  const MonitorContext& ctx_;
  UiKit& kit_;
  const std::string source_name_;
  const std::string output_path_;
  QsoFileWriter writer_;
  QsoTable* table_ = nullptr;
  int bar_row_ = 0;
  int64_t heap_taken_ = 0;
  int qso_files_ = 0;
  int64_t line_ = 0;
};

/// The boxes at the end of a run (standard error without a terminal):
/// each note, the frames that could not be read, the frames of SABME
/// connections that were not split.
void ShowSplitNotes(UiKit& kit, const std::vector<std::string>& notes, int64_t skipped, int64_t modulo128);

}  // namespace velk
