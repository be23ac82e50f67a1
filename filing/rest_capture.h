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
// is taken (by anything: a file, a directory, a link); it is written whole,
// synced, and given its name without replacing anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "boards/board_store.h"
#include "platform/files.h"
#include "platform/pstring.h"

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

  /// Starts a mail set aside for board (as it would be named on disk),
  /// which met limit.
  void StartMail(const PString& board, BoardLimit limit);
  /// One line of the mail set aside (or the prompt line that ended it).
  void AddLine(std::string_view line);

  bool empty() const { return mails_ == 0; }
  int mails() const { return mails_; }
  /// Every board that could not take a mail, with its limit, each once, in
  /// the order met.
  const std::vector<FullBoard>& full() const { return full_; }
  const std::string& bytes() const { return bytes_; }

  /// Writes the rest file beside the capture (capture_path a DOS path)
  /// under the first free name and returns that name's DOS path.  A write
  /// that fails ends the program with a run-time error (nothing is deleted
  /// then).
  std::string Write(const FileSystem& fs, std::string_view capture_path) const;
  /// The DOS path Write would give the rest file now (the first name
  /// nothing holds), without writing anything.
  static std::string FreePath(const FileSystem& fs, std::string_view capture_path);

  /// The line that tells where a board's mails went: the limit's text and,
  /// for the board list, the board, then "  Rest in " and the rest file.
  static std::string NoRoomText(const FullBoard& full, std::string_view rest_path);

 private:
  std::string bytes_;
  std::vector<FullBoard> full_;
  int mails_ = 0;
};

}  // namespace velk
