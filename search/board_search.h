// Searching the messages of several boards for a term: in the subjects of
// their index records and in their message files, without regard to case
// (FoldedFinder), one pass over each file.
//
// A hit is a line of a message file that holds the term (one hit per
// line, however often the term stands on it); a line ends at CR, LF or
// CR LF.  A message whose subject holds the term but whose file does not
// gives one hit in its subject.  Hits come board by board in the order of
// the boards, messages in index order, lines in file order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "boards/board_store.h"
#include "boards/message_hit.h"
#include "search/fold_search.h"
#include "boards/message_walk.h"
#include "search/worker_pool.h"

namespace velk {

struct SearchCounts {
  int boards = 0;
  int messages = 0;  // messages read
  int hits = 0;
  int problems = 0;  // files or directories that could not be read
};

/// The hits of a finder in one message's text (the record's subject
/// checked too); on_hit returns false to stop.  Gives false when stopped.
/// The hit's board, path and record fields are filled from the message.
bool FindInMessage(const FoldedFinder& finder, const WalkedMessage& message,
                   const std::function<bool(const MessageHit&)>& on_hit);

/// The search of several boards.  A board's index comes through the board
/// store; its message files are read and searched by a few threads at
/// once (WorkerPool), a window of messages at a time, and the hits handed
/// on in order by the calling thread, so that opening and reading many
/// small files keeps more than one core busy.
class BoardSearch {
 public:
  using OnHit = std::function<bool(const MessageHit&)>;

  /// workers: threads reading and searching files, the calling one
  /// counted (WorkerPool::DefaultWorkers unless told).
  explicit BoardSearch(BoardStore& store, int workers = WorkerPool::DefaultWorkers());

  /// Searches term (CP437) in the boards (numbers of the store's board
  /// list); on_hit returns false to end the search early.  Problems go to
  /// on_problem and the search goes on.  The store's current board is the
  /// same afterwards and its index table released.
  SearchCounts Search(std::string_view term, const std::vector<int>& boards, const OnHit& on_hit,
                      const MessageWalk::OnProblem& on_problem);

 private:
  // The current board; false when on_hit ended the search.
  bool SearchBoard(const FoldedFinder& finder, SearchCounts& counts, const OnHit& on_hit,
                   const MessageWalk::OnProblem& on_problem);

  BoardStore& store_;
  WorkerPool pool_;
  std::vector<std::string> buffers_;  // one per worker
};

}  // namespace velk
