// The board selection menu: the program's main screen.  All boards of the
// board list, five to a row, the current board under a highlighted cursor;
// Enter opens the current board's message list, Tab the main menu, "/" the
// search of every board (board_search_page.h), Space, Ctrl-A and Ctrl-U
// mark and unmark, a letter or digit jumps to the first board beginning
// with it, Esc leaves.
//
// Layout on a screen of L lines: line 1 the status line (a blank and kProgramTitle,
// seven blanks, the number of boards in five places, " Rubriken"), line L the
// key line kBoardMenuKeys in the status colour, board i at column
// 5 + 15 * ((i - 1) mod 5) of line
// 3 + (i - 1) div 5, its name padded to 12.  Colours: TextColor /
// MarkedTextColor, under the cursor CursorTextColor /
// CursorMarkedTextColor.
//
// Lines 3 to L - 1 hold (L - 3) * 5 boards.  When there are more, the rows
// of boards move by whole rows so that the cursor's row is always shown
// (the first row of boards is shown as long as the cursor allows).  The
// menu follows the terminal's size (RESOLOUTION "AUTO"): a resize draws it
// anew for the new number of lines.
#pragma once

#include <functional>
#include <string_view>

#include "boards/board_store.h"
#include "ui/ui_kit.h"

namespace velk {

/// The board menu's last line: its keys.
inline constexpr std::string_view kBoardMenuKeys =
    " Enter Liste  Tab Befehle  / Suche  Leertaste markieren  ^A/^U alle  Esc Ende";

class BoardMenu {
 public:
  BoardMenu(BoardStore& store, UiKit& ui) : store_(store), ui_(ui) {}

  /// Runs the menu until Esc.  The board list must be loaded and sorted;
  /// it is not saved here.  on_enter_board runs the message list of the
  /// current board, on_tab the main menu, on_search the search ("/"); the
  /// screen is drawn anew after each.  With no boards the main menu opens at once and the menu ends
  /// when it closes.
  void RunBoardMenu(const std::function<void()>& on_enter_board, const std::function<void()>& on_tab,
                    const std::function<void()>& on_search = {});

  /// The whole screen: cleared, the status line and the key line, every
  /// board.
  void DrawScreen();
  /// Board i at its place (when its row is shown), in the colours above.
  void DrawBoardName(int i, bool highlighted);
  void DrawAllBoards();
  void MarkAllBoards();
  void UnmarkAllBoards();
  void ToggleBoardMark(int i);

  /// The row of boards shown on line 3 (0 unless there are more boards
  /// than lines).
  int first_row() const { return first_row_; }

 private:
  int BoardRows() const;  // lines that hold boards
  /// Moves the shown rows so that board i's row is shown; true when they
  /// moved (the boards are then drawn anew).
  bool ShowRowOf(int i);

  BoardStore& store_;
  UiKit& ui_;
  int first_row_ = 0;
};

/// The menu as the program's frame calls it.
inline void RunBoardMenu(BoardStore& store, UiKit& ui, const std::function<void()>& on_enter_board,
                         const std::function<void()>& on_tab, const std::function<void()>& on_search = {}) {
  BoardMenu(store, ui).RunBoardMenu(on_enter_board, on_tab, on_search);
}

}  // namespace velk
