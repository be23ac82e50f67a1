// The board selection menu.
#include "browser/board_menu.h"

#include <string>

#include "terminal/keys.h"
#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {
namespace {

constexpr int kBoardsPerRow = 5;
constexpr int kFirstBoardLine = 3;
constexpr size_t kNameWidth = 12;

// Extended codes (scan codes) the menu acts on.
constexpr int kScanUp = 72;
constexpr int kScanDown = 80;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;

constexpr int kCtrlU = 21;

// Keys that jump to a board: digits, A..Z (after upper-casing a..z), and
// the umlauts and sharp s as typed (they are not converted, so each finds
// only names that begin with that very character).
bool IsJumpKey(int key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return true;
  switch (key) {
    case 0x84: case 0x94: case 0x81: case 0x8E: case 0x99: case 0x9A: case 0xE1:
      return true;
    default:
      return false;
  }
}

}  // namespace

int BoardMenu::BoardRows() const {
  const int lines = ui_.windows.ScreenMaxY() + 1;
  return std::max(1, lines - kFirstBoardLine);  // lines 3 .. L - 1
}

bool BoardMenu::ShowRowOf(int i) {
  if (i < 1) return false;
  const int row = (i - 1) / kBoardsPerRow;
  int first = first_row_;
  if (row < first) first = row;
  if (row >= first + BoardRows()) first = row - BoardRows() + 1;
  if (first == first_row_) return false;
  first_row_ = first;
  Screen& s = ui_.screen;
  for (int line = kFirstBoardLine; line < kFirstBoardLine + BoardRows(); ++line) {
    ClearRow(s, 0, line - 1, ui_.colors.TextColor);
  }
  DrawAllBoards();
  return true;
}

void BoardMenu::DrawBoardName(int i, bool highlighted) {
  const BoardList& list = store_.list();
  if (i < 1 || i > list.count()) return;
  const int row = (i - 1) / kBoardsPerRow - first_row_;
  if (row < 0 || row >= BoardRows()) return;
  const ColorScheme& c = ui_.colors;
  const bool marked = list.at(i).mark == 1;
  const uint8_t attr = highlighted ? (marked ? c.CursorMarkedTextColor : c.CursorTextColor)
                                   : (marked ? c.MarkedTextColor : c.TextColor);
  const PString text = PadRight(list.at(i).name.view(), static_cast<int>(kNameWidth));
  const int col = 5 + 15 * ((i - 1) % kBoardsPerRow);  // 1-based
  const int line = kFirstBoardLine + row;
  for (size_t k = 0; k < text.size(); ++k) {
    ui_.screen.Put(col - 1 + static_cast<int>(k), line - 1, text.Byte(k), attr);
  }
}

void BoardMenu::DrawAllBoards() {
  for (int i = 1; i <= store_.list().count(); ++i) DrawBoardName(i, false);
}

void BoardMenu::MarkAllBoards() {
  if (store_.list().count() == 0) return;
  for (BoardEntry& e : store_.list().entries) e.mark = 1;
  DrawAllBoards();
}

void BoardMenu::UnmarkAllBoards() {
  if (store_.list().count() == 0) return;
  for (BoardEntry& e : store_.list().entries) e.mark = 0;
  DrawAllBoards();
}

void BoardMenu::ToggleBoardMark(int i) {
  BoardList& list = store_.list();
  if (i < 1 || i > list.count()) return;
  list.at(i).mark = list.at(i).mark == 0 ? 1 : 0;
}

void BoardMenu::DrawScreen() {
  Screen& s = ui_.screen;
  const ColorScheme& c = ui_.colors;
  const int lines = ui_.windows.ScreenMaxY() + 1;
  s.SetWindow(1, 1, ui_.windows.ScreenMaxX() + 1, lines);
  s.SetTextAttr(c.TextColor);
  s.ClrScr();

  const std::string count = RightAligned(store_.list().count(), 5);
  s.SetTextAttr(c.StatusColor);
  s.GotoXY(1, 1);
  s.Write(" " + std::string(kProgramTitle) + "       " + count + " Rubriken");
  s.ClrEol();
  ClearRow(s, PutRow(s, 0, lines - 1, kBoardMenuKeys, c.StatusColor), lines - 1, c.StatusColor);
  s.SetTextAttr(c.TextColor);
  s.GotoXY(1, 2);

  first_row_ = 0;
  const BoardList& list = store_.list();
  if (list.current >= 1 && list.current <= list.count()) {
    const int row = (list.current - 1) / kBoardsPerRow;
    if (row >= BoardRows()) first_row_ = row - BoardRows() + 1;
  }
  DrawAllBoards();
}

void BoardMenu::RunBoardMenu(const std::function<void()>& on_enter_board,
                             const std::function<void()>& on_tab, const std::function<void()>& on_search) {
  BoardList& list = store_.list();
  for (;;) {
    // Step 1: the screen; then a valid cursor, or the main menu alone.
    if (list.current < 1 || list.current > list.count()) list.current = 1;
    DrawScreen();
    if (list.count() == 0) {
      list.current = 0;
      if (on_tab) on_tab();
      // The main menu may have filed the first boards: they are shown;
      // with still none the menu ends.
      if (list.count() == 0) return;
      continue;
    }
    bool enter = false;
    PageSize drawn = PageSize::Of(ui_.screen);
    auto redraw = [&] {
      DrawScreen();
      ShowRowOf(list.current);
      DrawBoardName(list.current, true);
    };
    for (;;) {
      ShowRowOf(list.current);
      DrawBoardName(list.current, true);
      const int code = ui_.ReadPageKey(drawn, redraw);
      int key = 0;
      int ext = 0;
      if (code >= key::kExtended) {
        ext = code - key::kExtended;
      } else {
        key = static_cast<uint8_t>(UpCase(static_cast<char>(code)));
      }
      DrawBoardName(list.current, false);

      const int n = list.count();
      if (ext == kScanDown) {
        if (list.current + kBoardsPerRow <= n) {
          list.current += kBoardsPerRow;
        } else {
          ui_.Beep();
        }
      } else if (ext == kScanUp) {
        if (list.current - kBoardsPerRow > 0) {
          list.current -= kBoardsPerRow;
        } else {
          ui_.Beep();
        }
      } else if (ext == kScanRight) {
        if (list.current < n) {
          ++list.current;
        } else {
          ui_.Beep();
        }
      } else if (ext == kScanLeft) {
        if (list.current > 1) {
          --list.current;
        } else {
          ui_.Beep();
        }
      } else if (ext != 0) {
        // other extended keys: nothing
      } else if (key == key::kCtrlA) {
        MarkAllBoards();
      } else if (key == kCtrlU) {
        UnmarkAllBoards();
      } else if (key == key::kTab) {
        if (on_tab) on_tab();
        break;  // the screen anew
      } else if (key == '/' && on_search) {
        on_search();
        break;  // the screen anew (the cursor may stand on another board)
      } else if (key == ' ') {
        ToggleBoardMark(list.current);
      } else if (IsJumpKey(key)) {
        list.current = 1;
        while (list.Current().name.Byte(0) != key && list.current < n) ++list.current;
      } else if (key == key::kEnter) {
        enter = true;
        break;
      } else if (key == key::kEsc) {
        return;
      }
    }
    if (enter && on_enter_board) on_enter_board();
  }
}

}  // namespace velk
