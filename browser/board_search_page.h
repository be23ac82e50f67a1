// The board menu's search ("/"): asks for a term in a dialog like the
// message list's keyword search, lists the hits of every board in a choice
// list over the whole screen, and opens the chosen hit's message in the
// lister at the line of the hit.  After the lister the list comes back
// with the cursor on that hit; Esc goes back to the board menu, whose
// cursor then stands on the board of the last message shown.
//
// A row of the list: the board (8), the message file (12), the call (6),
// the subject and the line of the hit, cut so that the term shows; a hit in
// the subject alone shows "(nur im Titel)".  Typing a letter jumps to the
// first hit of a board beginning with it.  At most kMaxMenuHits hits are
// listed.
//
// The search and the lister are not the board store's: the caller hands
// them in (BoardSearchActions).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "boards/board_store.h"
#include "boards/message_hit.h"
#include "ui/ui_kit.h"

namespace velk {

inline constexpr int kMaxMenuHits = 1000;

struct BoardSearchActions {
  /// Searches every board for term (CP437) and hands each hit to on_hit,
  /// which gives false to end the search; gives the number of files that
  /// could not be read.
  std::function<int(std::string_view term, const std::function<bool(const MessageHit&)>& on_hit)> find;
  /// Shows the hit's message in the lister at the hit, term highlighted.
  std::function<void(const MessageHit& hit)> open;
};

/// The row text of a hit, `width` characters (width at least 40).
std::string HitRowText(const MessageHit& hit, int width);

/// Runs the search from the board menu.
void RunBoardSearch(BoardStore& store, UiKit& ui, const BoardSearchActions& actions);

}  // namespace velk
