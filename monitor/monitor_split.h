// The monitor command M: splits monitor captures into QSO files.
//
// A terminal in monitor mode records every frame heard on a channel: a
// header line such as "fm QQ1ABC to QQ2XYZ ctl I23 pid F0" and the frame's
// text on the following lines, many connections interleaved.  This is the
// command's driver: it reads a capture line by line, the TNC-text reader
// (tnc_text_reader.h) turns the lines into frame records, and the QSO
// splitter (qso_splitter.h) gives each QSO a QSO file of its own in the
// output directory, its text in sequence order (frame_tracking.h,
// qso_file.h).
//
// A capture holds at most 200 QSOs; the 201st ends the program with the
// fatal message "Maximal 200 QSOs", as does a heap too small for another
// QSO ("kein freier Speicherplatz für <k> QSOs").  The QSO files written so
// far then stay as they are (without trailer) and the capture is kept.
// Any file error ends the program with the run-time error report; a
// missing output directory gives error 3 and leaves the capture untouched.
// With DeleteM the capture is deleted only after every QSO file of it is
// complete and synced to the disk, and only when at least one QSO file was
// written from it or it is empty: a capture in which no QSO was found may
// be the only copy of frames heard in a form not understood here.
//
// While it works the driver shows a window with the capture's name, a
// spinner in the title, a progress bar in the bottom frame line and a note
// for every new QSO; the window goes away at the end without a key.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "platform/batch_tally.h"
#include "monitor/frame_tracking.h"
#include "monitor/monitor_observer.h"
#include "monitor/qso_splitter.h"
#include "monitor/qso_file.h"
#include "platform/files.h"
#include "platform/pstring.h"
#include "ui/ui_kit.h"

namespace velk {

inline constexpr int kMaxQsos = 200;
/// Heap bytes one QSO is counted with: its record (calls, count, file
/// name, last, eight slots of 302 bytes, flags, column) and its output
/// buffer.
inline constexpr int64_t kQsoRecordBytes =
    10 + 10 + 4 + 80 + 2 + 8 * 302 + 8 + 8 + 4 + static_cast<int64_t>(kQsoBufferBytes);

/// How a live run on a KISS port goes (kiss_live.h).
struct LiveOptions {
  /// Host path of the pcap recording (/PCAP); empty: none.
  std::string pcap_path;
  /// A lost connection is tried again this often, for this long.
  int retry_every_ms = 3000;
  int retry_for_ms = 30000;
  /// Longest wait for bytes before keys, signals and idle QSOs are looked
  /// at again.
  int wait_ms = 200;
  /// Milliseconds of a steady clock (idle times, retries); empty: the
  /// system's.
  std::function<int64_t()> now_ms;
  /// Tests: true ends the run, as Esc or a signal does.
  std::function<bool()> stop;
};

/// What the splitter works with.
struct MonitorContext {
  UiKit& kit;          // screen, windows, boxes, progress, settings, colours, heap
  const FileSystem& fs;
  /// Local date and time for the QSO file headers; empty: the system clock.
  std::function<std::tm()> clock;
  /// The live run's options (an input "KISS:host:port").
  LiveOptions live = {};
  /// Told everything a run of a capture file does (nullptr: nobody).
  MonitorObserver* observer = nullptr;
  /// A dry run ("velk M /EXPLAIN"): the QSO files are named as a real run
  /// would name them, but nothing is written or made, and the capture stays.
  bool dry = false;
};

/// Splits every file that matches name (a file name or wildcard pattern,
/// walked by the WildcardIterator: plain files only, in directory order)
/// into QSO files in Settings::QsoPath.  The list of matches is taken
/// before the first file is split, so QSO files created on the way are
/// never split themselves.  Nothing is reported when no file matches.
/// Gives what the captures gave.  A name "KISS:host:port" is no file: the
/// live run on that KISS port (kiss_live.h).
BatchTally SplitMonitorFiles(const MonitorContext& ctx, const PString& name);

/// Splits one capture file into QSO files in output_path (it ends with a
/// path separator), counted in *tally when one
/// is given.  With DeleteM the capture goes afterwards when a QSO file was
/// written from it or it is empty, once its QSO files are on the disk.
void SplitMonitorCapture(const MonitorContext& ctx, const PString& file_name,
                         const PString& output_path, BatchTally* tally = nullptr);

}  // namespace velk
