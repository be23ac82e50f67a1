// Going through the messages of several boards, as search and export do:
// the boards a choice names, then for each board its index (through the
// board store, as the message list loads it) and every message file it
// names, read whole.
//
// A board choice is one board name, a DOS wildcard over board names ("*",
// "TECH*"), or several of these separated by commas; names compare
// without regard to case.
//
// Message files are read relative to the board's directory, opened once
// per board through the board store; a file name that is not there as
// written is looked up without regard to case, as every DOS path is.  No
// link is followed at a board directory or a message file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "boards/board_store.h"
#include "platform/files.h"
#include "platform/store_files.h"
#include "platform/pstring.h"

namespace velk {

/// The boards of the list a board choice names (numbers 1..count), in list
/// order, each once.  When a part of the choice names no board (or the
/// choice is empty), gives nothing and sets *unmatched to that part.
std::vector<int> SelectBoards(const BoardList& list, std::string_view choice, std::string* unmatched);

/// One message as the walk hands it on.
struct WalkedMessage {
  const BoardEntry& board;
  const IndexRecord& record;
  const PString& path;     // DOS path of the message file
  std::string_view bytes;  // its contents
  int64_t mtime = 0;       // its modification time (Unix)
};

/// Reads the message file of a record of the board whose directory (DOS
/// path dir) is open in board_dir: its name as written, else the name in
/// another case.  path gets the file's DOS path, bytes its contents.  DOS
/// error number.
int ReadMessageFile(const Directory& board_dir, const PString& dir, const IndexRecord& record, PString& path,
                    std::string& bytes, int64_t* mtime);

class MessageWalk {
 public:
  /// Returns false to end the walk.
  using OnMessage = std::function<bool(const WalkedMessage&)>;
  /// A message file or board directory that cannot be read: its DOS path
  /// and the DOS error number.
  using OnProblem = std::function<void(const PString& path, int error)>;

  explicit MessageWalk(BoardStore& store) : store_(store) {}

  /// Hands on every message of the boards in order (index order within a
  /// board); problems go to on_problem and the walk goes on.  The store's
  /// current board is the same afterwards and its index table released.
  /// Gives false when on_message ended the walk.
  bool Walk(const std::vector<int>& boards, const OnMessage& on_message, const OnProblem& on_problem);

 private:
  bool WalkBoard(const OnMessage& on_message, const OnProblem& on_problem);

  BoardStore& store_;
  std::string bytes_;  // the file read last, its storage reused
};

}  // namespace velk
