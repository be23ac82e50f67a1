// Exporting boards into mail folders for other mail readers: every message
// of the chosen boards (see SelectBoards) that is not in its board's
// folder yet (by Message-ID) is added to it, so an export can run again
// after every filing and adds just the new mails.
//
// The target is a directory, made with its parents when missing (mode
// 0700).  A host path, as a shell hands it on ("/home/op/Mail/packet"), or
// "~" and a path beginning with "~/" below the home directory, keeps its
// case as typed; anything else (a drive letter, "\", a relative name) is
// a DOS path through the drives, as every path in VELK.
//
// What goes wrong is told in one line each (CP437), the summary last:
//   "velk EXPORT: 3 Rubriken, 12 Mails exportiert, 40 schon vorhanden"
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "boards/board_store.h"
#include "export/mail_folders.h"
#include "platform/files.h"

namespace velk {

/// The host directory of an export target; std::nullopt, with *error set,
/// for a path on a drive that does not exist.
std::optional<std::string> ExportTargetHost(const FileSystem& fs, std::string_view target, std::string_view home,
                                            int* error);

struct ExportRequest {
  std::string boards;       // the board choice (CP437)
  ExportFormat format = ExportFormat::kMbox;
  std::string target;       // as given (CP437), for the messages
  std::string home;         // host path of the home directory, for "~"
  /// How long a lock of another program on an mbox is waited for.
  int lock_wait_ms = 10000;
};

struct ExportSummary {
  int boards = 0;
  int exported = 0;
  int already = 0;   // mails found in their folders
  int problems = 0;  // messages not read, folders not written
};

class BoardExport {
 public:
  using Report = std::function<void(std::string_view cp437_line)>;

  BoardExport(BoardStore& store, const FileSystem& fs) : store_(store), fs_(fs) {}

  /// Runs the export.  Gives the exit code: 0, or 1 when the target cannot
  /// be made or written, the board choice names no board, or a message or
  /// folder could not be read or written (the others are exported).
  int Run(const ExportRequest& request, const Report& report, ExportSummary* summary = nullptr);

 private:
  BoardStore& store_;
  const FileSystem& fs_;
};

}  // namespace velk
