// The rest capture of one capture file: the mails that found no room in
// their boards (a new board while the board list holds 200, or a board
// whose message numbers 001..999 are all taken), kept in capture order in a
// file beside the capture, which a later X files once there is room.
//
// Each mail set aside is written as its message file would have been: its
// lines, each ended by CR LF.  When the line that ended it in the capture
// began no other mail (a prompt), that line follows as it stood, so that
// the mail ends there again when the rest is filed.  The file is
// <capture>.REST, or <capture>.2.REST, <capture>.3.REST, ... when that name
// is taken (by anything: a file, a directory, a link).  The mails are
// written as they come into a hidden temp file beside the capture (so a
// capture of any size takes no more memory for them than a buffer), which
// is synced and given its name without replacing anything when the capture
// ends; a run that ends before that removes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "boards/board_store.h"
#include "platform/files.h"
#include "platform/pstring.h"
#include "platform/store_files.h"

namespace velk {

/// The DOS path of the n-th name a capture's rest file may take: n = 1
/// gives <capture>.REST, n > 1 <capture>.<n>.REST.
std::string RestFilePath(std::string_view capture_path, int n);

class RestCapture {
 public:
  /// A board that could not take a mail, and the limit it met.
  struct FullBoard {
    PString board;
    BoardLimit limit = BoardLimit::kNone;
  };

  /// The rest capture of the capture at capture_path (a DOS path).  A dry
  /// run only counts the mails set aside and writes nothing.
  RestCapture(const FileSystem& fs, std::string_view capture_path, bool dry_run = false);

  /// Starts a mail set aside for board (as it would be named on disk),
  /// which met limit.  The first one makes the temp file; a failure ends
  /// the program with a run-time error.
  void StartMail(const PString& board, BoardLimit limit);
  /// One line of the mail set aside (or the prompt line that ended it).
  /// A write that fails ends the program with a run-time error.
  void AddLine(std::string_view line);

  bool empty() const { return mails_ == 0; }
  int mails() const { return mails_; }
  /// Every board that could not take a mail, with its limit, each once, in
  /// the order met.
  const std::vector<FullBoard>& full() const { return full_; }

  /// Gives the rest file, synced, the first free name beside the capture
  /// and returns that name's DOS path.  A failure ends the program with a
  /// run-time error (nothing is deleted then).
  std::string Write();
  /// The DOS path Write would give the rest file now (the first name
  /// nothing holds), without writing anything.
  std::string FreePath() const;

  /// The line that tells where a board's mails went: the limit's text and,
  /// for the board list, the board, then "  Rest in " and the rest file.
  static std::string NoRoomText(const FullBoard& full, std::string_view rest_path);

 private:
  // Writes out what the buffer holds.
  void Spill();

  const FileSystem& fs_;
  std::string capture_path_;
  bool dry_run_ = false;
  Directory dir_;  // the capture's
  PendingFile temp_;
  std::string buffer_;
  std::vector<FullBoard> full_;
  int mails_ = 0;
};

}  // namespace velk
