// Cross-board search.
#include "search/board_search.h"

#include "platform/pstring.h"

namespace velk {
namespace {

constexpr size_t kLinePiece = PString::kCapacity;  // as the line reader cuts long lines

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
                   const std::function<bool(const MessageHit&)>& on_hit, int* hits) {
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
    if (hits != nullptr) ++*hits;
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
      if (hits != nullptr) ++*hits;
      if (!on_hit(h)) return false;
    }
  }
  return true;
}

SearchCounts BoardSearch::Search(std::string_view term, const std::vector<int>& boards, const OnHit& on_hit,
                                 const MessageWalk::OnProblem& on_problem) {
  SearchCounts counts;
  counts.boards = static_cast<int>(boards.size());
  const FoldedFinder finder(term);
  walk_.Walk(
      boards,
      [&](const WalkedMessage& m) {
        ++counts.messages;
        return FindInMessage(finder, m, on_hit, &counts.hits);
      },
      [&](const PString& path, int error) {
        ++counts.problems;
        on_problem(path, error);
      });
  return counts;
}

}  // namespace velk
