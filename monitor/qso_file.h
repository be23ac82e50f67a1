// QSO files: one per direction of each connection found in a monitor
// capture, in the output directory (QsoPath).  A text file with CR LF line
// ends, CP437:
//
//   1  "Datei mit " program title (kProgramTitle) " erstellt"
//   2  " QSO von " from call " mit " to call
//   3  " extrahiert am  " DD.MM.YY " um " HH:MM:SS
//   4  "            aus " path of the capture file
//   5  80 '='
//   6  empty
//   body: the frames' text in sequence order (frame_tracking.h)
//   trailer: empty line, 80 '=', "<n> fehlende Frames"
//
// The name is the to call's first three characters (up to a blank or '.')
// and the letters A-Z right after them, so a suffix such as -2 drops out,
// then "." and the smallest number from 1 on that nothing has yet: QQ2XYZ-2
// gives QQ2XYZ.1, or QQ2XYZ.2 when QQ2XYZ.1 exists.  The writer reads the
// output directory once per run and takes the numbers from that listing
// (and from the names it made since), each still created exclusively.  Callsigns come from the
// air: the base is reduced to one safe file name (no separator, no drive,
// no "..", no control character) and becomes "QSO" when nothing is left,
// so no QSO file lies outside the output directory or is hidden.  The
// output path is used as it is, however long.
//
// A QSO file is created exclusively (it must not exist, and a symbolic
// link at its name is never followed), so the name is this run's alone: a
// second velk M at the same time that chose the same number moves on to
// the next one instead of writing its frames into this file.  Every later
// block is appended without following a link, to a regular file only.  A
// number whose name is held by something that is no regular file (a link,
// a directory, a pipe) is passed over and named, as nothing is written
// through it.
//
// Writing: a QSO's body is gathered in its record's pending buffer and
// appended to the file in blocks of kQsoBufferBytes; the file is opened
// for each block and closed again, so at most one QSO file is open at any
// time whatever the number of QSOs.  Any failure to open, write or close a
// QSO file ends the program with the run-time error carrying the DOS error
// number.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "monitor/frame_tracking.h"
#include "platform/files.h"
#include "platform/pstring.h"

namespace velk {

/// Base name used when nothing of the to call is left for a file name.
inline constexpr std::string_view kQsoFallbackBase = "QSO";
/// A QSO's pending output is appended to its file when it reaches this.
inline constexpr size_t kQsoBufferBytes = 64 * 1024;

/// The file name base of a QSO with this to call (safe, never empty).
PString QsoBaseName(std::string_view to_call);

/// output_path + base + "." + n, n the smallest number from 1 on for which
/// nothing of that name exists.
std::string QsoFileName(const FileSystem& fs, std::string_view output_path, std::string_view to_call);

/// Lines 1 to 6 of a QSO file, each ending with CR LF.
std::string QsoFileHeader(std::string_view from_call, std::string_view to_call,
                          std::string_view capture_path, const std::tm& now);

/// The splitter's QsoOutput: gathers each QSO's bytes in its record and
/// appends them to the QSO file in large blocks.
class QsoFileWriter : public QsoOutput {
 public:
  /// dry: a writer that names the files as it would make them (a name it
  /// gave counts as taken) but makes and writes nothing.
  explicit QsoFileWriter(const FileSystem& fs, bool dry = false) : fs_(fs), dry_(dry) {}

  /// Names the record's file in output_path (the first number from 1 on
  /// whose name is free and can be created exclusively) and creates it
  /// with the header.  Names held by something that is no regular file are
  /// passed over and handed to `refused`.
  void Create(QsoRecord& record, std::string_view output_path, std::string_view header,
              const std::function<void(const std::string& dos_path)>& refused = {});
  /// Adds bytes to the record's pending output; a full buffer goes to disk.
  /// Inline: frame tracking writes a few bytes at a time.
  void Write(QsoRecord& record, std::string_view bytes) override {
    if (dry_) return;
    record.pending.append(bytes);
    if (record.pending.size() >= kQsoBufferBytes) Drain(record);
  }
  /// Appends the record's pending output to its file.
  void Drain(QsoRecord& record);
  /// Drain that ignores failures (the program is ending already).
  void DrainQuietly(QsoRecord& record) noexcept;
  /// Brings every QSO file written so far, and their directory, to the
  /// disk; a failure ends the program with the run-time error.
  void MakeDurable();

 private:
  // Appends bytes to the file; returns the DOS error (0 = ok).
  int Append(const std::string& file_name, std::string_view bytes);

  // The names in one output directory, read once per run (case-folded
  // CP437 name -> what is there), with the names this run made since.
  struct Listing {
    std::string host_dir;
    std::map<std::string, EntryKind> taken;
  };
  Listing& ListingOf(const std::string& dos_dir);

  const FileSystem& fs_;
  const bool dry_;
  std::set<std::string> named_;  // dry: the names given
  SyncList unsynced_;
  std::map<std::string, Listing> listings_;
  std::map<std::string, std::string> hosts_;  // host path of each file made
};

}  // namespace velk
