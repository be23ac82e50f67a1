// Cross-board search.
#include "search/board_search.h"

#include <algorithm>

#include "platform/pstring.h"

namespace velk {
namespace {

constexpr size_t kLinePiece = PString::kCapacity;  // as the line reader cuts long lines
// Messages read and searched at once before their hits are handed on: the
// memory for a term found on every line stays bounded.
constexpr size_t kSearchWindow = 128;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

MessageHit HitOf(const WalkedMessage& m) {
  MessageHit h;
  h.board = m.board.name;
  h.file_name = m.record.file_name;
  h.path = m.path;
  h.call = m.record.call;
  h.date = m.record.date;
  h.subject = m.record.subject;
  return h;
}

}  // namespace

bool FindInMessage(const FoldedFinder& finder, const WalkedMessage& m,
                   const std::function<bool(const MessageHit&)>& on_hit) {
  const std::string_view text = m.bytes;
  bool in_text = false;
  size_t from = 0;
  for (;;) {
    const size_t at = finder.Find(text, from);
    if (at == FoldedFinder::npos) break;
    in_text = true;
    size_t start = at;
    while (start > from && !IsLineEnd(text[start - 1])) --start;  // not into the last line
    size_t end = at;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    // A line longer than a piece shows the piece that holds the hit.
    const size_t piece = start + (at - start) / kLinePiece * kLinePiece;
    const size_t piece_end = std::min(end, piece + kLinePiece);
    MessageHit h = HitOf(m);
    h.line = std::string(text.substr(piece, piece_end - piece));
    h.column = at - piece;
    h.length = std::min(finder.size(), piece_end - at);
    h.offset = static_cast<int64_t>(at);
    if (!on_hit(h)) return false;
    from = end;
  }
  if (!in_text && finder.size() > 0) {
    const size_t at = finder.Find(m.record.subject.view());
    if (at != FoldedFinder::npos) {
      MessageHit h = HitOf(m);
      h.line = m.record.subject.str();
      h.column = at;
      h.length = finder.size();
      h.in_subject = true;
        if (!on_hit(h)) return false;
    }
  }
  return true;
}

BoardSearch::BoardSearch(BoardStore& store, int workers)
    : store_(store), pool_(workers), buffers_(static_cast<size_t>(pool_.workers())) {}

SearchCounts BoardSearch::Search(std::string_view term, const std::vector<int>& boards, const OnHit& on_hit,
                                 const MessageWalk::OnProblem& on_problem) {
  SearchCounts counts;
  counts.boards = static_cast<int>(boards.size());
  const FoldedFinder finder(term);
  BoardList& list = store_.list();
  const int current = list.current;
  for (int i : boards) {
    if (i < 1 || i > list.count()) continue;
    const bool go_on = !store_.LoadBoardIndex(i) || SearchBoard(finder, counts, on_hit, on_problem);
    store_.FreeIndex();
    if (!go_on) break;
  }
  list.current = current;
  return counts;
}

bool BoardSearch::SearchBoard(const FoldedFinder& finder, SearchCounts& counts, const OnHit& on_hit,
                              const MessageWalk::OnProblem& on_problem) {
  const BoardEntry& board = store_.list().Current();
  const PString dir = store_.BoardDirectory();
  Directory board_dir;
  if (int err = store_.OpenBoardFiles(store_.list().current, board_dir); err != 0) {
    ++counts.problems;
    on_problem(dir, err);
    return true;
  }
  // What the workers find for one message of a window.
  struct Found {
    PString path;
    int error = 0;
    std::vector<MessageHit> hits;
  };
  const IndexRecords& records = store_.index().records;
  std::vector<Found> window(std::min(kSearchWindow, records.size()));
  for (size_t first = 0; first < records.size(); first += kSearchWindow) {
    const size_t n = std::min(kSearchWindow, records.size() - first);
    pool_.Run(n, [&](size_t k, int worker) {
      Found& f = window[k];
      f.hits.clear();
      const IndexRecord& record = records[first + k];
      std::string& bytes = buffers_[static_cast<size_t>(worker)];
      int64_t mtime = 0;
      f.error = ReadMessageFile(board_dir, dir, record, f.path, bytes, &mtime);
      if (f.error != 0) return;
      FindInMessage(finder, WalkedMessage{board, record, f.path, bytes, mtime}, [&](const MessageHit& h) {
        f.hits.push_back(h);
        return true;
      });
    });
    for (size_t k = 0; k < n; ++k) {
      const Found& f = window[k];
      if (f.error != 0) {
        ++counts.problems;
        on_problem(f.path, f.error);
        continue;
      }
      ++counts.messages;
      for (const MessageHit& h : f.hits) {
        ++counts.hits;
        if (!on_hit(h)) return false;
      }
    }
  }
  return true;
}

}  // namespace velk
