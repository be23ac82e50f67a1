#include "browser/board_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/testing.h"
#include "terminal/keys.h"
#include "text/strings.h"

namespace velk {
namespace {

using testing::ScreenStoreWorld;

struct MenuWorld : ScreenStoreWorld {
  MenuWorld(std::vector<std::string> boards, std::vector<int> keys) : ScreenStoreWorld(int64_t{1} << 30, keys) {
    for (const auto& b : boards) dir.Dir("MAIL/" + b);
    store.LoadBoardList();
    store.SortBoardList();
    console.screen().SetTextMode(3, 25);
  }
  void Run() {
    RunBoardMenu(
        store, ui, [&] { entered.push_back(store.list().Current().name.str()); }, [&] { ++tabs; });
  }
  std::string Text(int col, int row, int n) const {
    return DumpText(console.screen(), col, row, col + n - 1, row);
  }
  uint8_t Attr(int col, int row) const { return console.screen().At(col, row).attr; }
  std::vector<std::string> entered;
  int tabs = 0;
};

const std::vector<std::string> kSeven = {"ALLE", "AMSAT", "DX", "SAT", "SOFTWARE", "TEST", "TNC"};

TEST(BoardMenu, FiveBoardsToARowWithStatusLines) {
  MenuWorld w(kSeven, {key::kEsc});
  w.Run();
  EXPECT_EQ(DumpText(w.console.screen(), 0, 0, 79, 0),
            " VELK V 1.50" + std::string(7 + 4, ' ') + "7 Rubriken" + std::string(47, ' '));
  for (int col = 0; col < 80; ++col) {
    ASSERT_EQ(w.Attr(col, 0), w.colors.StatusColor) << col;
    ASSERT_EQ(w.Attr(col, 24), w.colors.StatusColor) << col;
  }
  EXPECT_EQ(DumpText(w.console.screen(), 0, 24, 79, 24),
            " Enter Liste  Tab Befehle  / Suche  Leertaste markieren  ^A/^U alle  Esc Ende" + std::string(3, ' '));
  auto row = [](std::vector<std::string> names) {
    std::string r(4, ' ');
    for (const auto& n : names) r += n + std::string(12 - n.size(), ' ') + "   ";
    return r + std::string(80 - r.size(), ' ');
  };
  EXPECT_EQ(DumpText(w.console.screen(), 0, 2, 79, 2), row({"ALLE", "AMSAT", "DX", "SAT", "SOFTWARE"}));
  EXPECT_EQ(DumpText(w.console.screen(), 0, 3, 79, 3), row({"TEST", "TNC"}));
  EXPECT_EQ(w.Attr(4, 2), w.colors.TextColor);
  EXPECT_EQ(w.Attr(15, 2), w.colors.TextColor);  // the padding to 12 too
  EXPECT_EQ(w.Attr(0, 10), w.colors.TextColor);
  EXPECT_TRUE(w.entered.empty());
  EXPECT_EQ(w.tabs, 0);
}

TEST(BoardMenu, MarkedBoardsAndTheCursorInTheirColours) {
  MenuWorld w(kSeven, {key::kRight, key::kRight, key::kEsc});
  w.store.list().at(2).mark = 1;  // AMSAT
  w.store.list().at(3).mark = 1;  // DX
  w.Run();
  // The screen at each key read: the cursor on ALLE, then AMSAT, then DX.
  const auto& attrs = w.backend->attrs;
  ASSERT_EQ(attrs.size(), 3u);
  auto at = [&](size_t shot, int col, int row) {
    return std::stoi(attrs[shot].substr(static_cast<size_t>(row) * 161 + static_cast<size_t>(col) * 2, 2),
                     nullptr, 16);
  };
  EXPECT_EQ(at(0, 4, 2), w.colors.CursorTextColor);
  EXPECT_EQ(at(0, 19, 2), w.colors.MarkedTextColor);
  EXPECT_EQ(at(1, 4, 2), w.colors.TextColor);
  EXPECT_EQ(at(1, 19, 2), w.colors.CursorMarkedTextColor);
  EXPECT_EQ(at(1, 30, 2), w.colors.CursorMarkedTextColor);  // the twelfth cell
  EXPECT_EQ(at(2, 34, 2), w.colors.CursorMarkedTextColor);
  EXPECT_EQ(at(2, 19, 2), w.colors.MarkedTextColor);
  EXPECT_EQ(w.store.list().current, 3);
}

TEST(BoardMenu, CursorKeysStopAtTheLimitsAndBeep) {
  struct Row {
    std::vector<int> keys;
    int current;
    int bells;
    const char* note;
  } rows[] = {
      {{key::kRight, key::kRight, key::kDown}, 3, 1, "from 3, Down finds no board 8"},
      {{key::kRight, key::kDown}, 7, 0, "from 2, Down goes to 7"},
      {{key::kRight, key::kDown, key::kUp}, 2, 0, "and back up"},
      {{key::kUp}, 1, 1, "no row above"},
      {{key::kLeft}, 1, 1, "nothing left of the first"},
      {{key::kDown, key::kRight, key::kRight}, 7, 1, "nothing right of the last"},
      {{key::kDown, key::kLeft}, 5, 0, "Left wraps to the row above"},
      {{key::kHome, key::kF1}, 1, 0, "other keys do nothing"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    std::vector<int> keys = r.keys;
    keys.push_back(key::kEsc);
    MenuWorld w(kSeven, keys);
    w.Run();
    EXPECT_EQ(w.store.list().current, r.current);
    EXPECT_EQ(w.backend->bells_, r.bells);
  }
}

TEST(BoardMenu, LetterJumpsToTheFirstBoardBeginningWithIt) {
  struct Row {
    int key;
    const char* board;
    const char* note;
  } rows[] = {
      {'S', "SAT", "first of SAT, SOFTWARE"},
      {'s', "SAT", "lower case works the same"},
      {'T', "TEST", "T"},
      {'X', "TNC", "no X: the last board"},
      {'0', "TNC", "digits too"},
      {0x84, "TNC", "an umlaut is taken as it is: no board begins with it"},
      {key::kCtrlZ, "AMSAT", "other characters do nothing"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    MenuWorld w(kSeven, {key::kRight, r.key, key::kEsc});
    w.Run();
    EXPECT_EQ(w.store.list().Current().name, r.board);
  }
  // Host names in UTF-8: "\u00e4RGER" and "\u00dcBER" are CP437 \x84RGER, \x9ABER;
  // sorted ALLE, ZZ, \x84RGER, \x9ABER.
  const std::vector<std::string> umlauts = {"ALLE", "\xC3\xA4RGER", "ZZ", "\xC3\x9C" "BER"};
  MenuWorld u(umlauts, {0x84, key::kEsc});
  u.Run();
  EXPECT_EQ(u.store.list().Current().name, "\x84RGER");
  MenuWorld v(umlauts, {0x8E, key::kEsc});  // \x8E is not \x84: the last board
  v.Run();
  EXPECT_EQ(v.store.list().current, 4);
}

TEST(BoardMenu, MarkingKeys) {
  MenuWorld w(kSeven, {1, key::kEsc});  // Ctrl-A
  w.Run();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.Attr(4 + 15 * i, 2), w.colors.MarkedTextColor);
  EXPECT_EQ(w.Attr(19, 3), w.colors.MarkedTextColor);
  for (const auto& e : w.store.list().entries) EXPECT_EQ(e.mark, 1);

  MenuWorld u(kSeven, {1, 21, key::kEsc});  // Ctrl-A, Ctrl-U
  u.Run();
  for (const auto& e : u.store.list().entries) EXPECT_EQ(e.mark, 0);
  EXPECT_EQ(u.Attr(4, 2), u.colors.TextColor);

  MenuWorld t(kSeven, {key::kRight, ' ', key::kRight, ' ', key::kLeft, ' ', key::kEsc});
  t.Run();
  EXPECT_EQ(t.store.list().at(2).mark, 0);  // toggled twice
  EXPECT_EQ(t.store.list().at(3).mark, 1);
  EXPECT_EQ(t.Attr(34, 2), t.colors.MarkedTextColor);
}

TEST(BoardMenu, EnterRunsTheMessageListOfTheCurrentBoardAndRedraws) {
  MenuWorld w(kSeven, {'D', key::kEnter, 'T', key::kEnter, key::kEsc});
  // The message list may change the boards: the menu shows them afresh.
  int runs = 0;
  RunBoardMenu(
      w.store, w.ui,
      [&] {
        w.entered.push_back(w.store.list().Current().name.str());
        if (++runs == 2) w.store.RemoveBoard(1);
      },
      [&] { ++w.tabs; });
  EXPECT_EQ(w.entered, (std::vector<std::string>{"DX", "TEST"}));
  EXPECT_EQ(w.Text(4, 2, 5), "AMSAT");
  EXPECT_EQ(w.Text(0, 0, 33), " VELK V 1.50" + std::string(11, ' ') + "6 Rubriken");
}

TEST(BoardMenu, TabRunsTheMainMenuAndNewBoardsShow) {
  MenuWorld w({"SAT"}, {key::kTab, key::kEsc});
  RunBoardMenu(
      w.store, w.ui, [] {},
      [&] {
        ++w.tabs;
        w.store.NewMessagePath("ALLE");  // filing from the main menu
      });
  EXPECT_EQ(w.tabs, 1);
  EXPECT_EQ(w.Text(4, 2, 20), "ALLE" + std::string(8 + 3, ' ') + "SAT  ");
  EXPECT_EQ(w.Attr(4, 2), w.colors.MarkedTextColor);
  EXPECT_EQ(w.store.list().Current().name, "ALLE");  // current went with the new board
}

TEST(BoardMenu, WithoutBoardsTheMainMenuOpensAtOnce) {
  MenuWorld w({}, {key::kEsc});
  w.Run();
  EXPECT_EQ(w.tabs, 1);
  EXPECT_EQ(w.Text(0, 0, 33), " VELK V 1.50" + std::string(11, ' ') + "0 Rubriken");
  EXPECT_EQ(w.backend->presents_, 0);  // no key was read
}

TEST(BoardMenu, BoardsFiledFromTheFirstMainMenuAreShown) {
  MenuWorld w({}, {key::kEsc});
  RunBoardMenu(
      w.store, w.ui, [] {},
      [&] {
        ++w.tabs;
        w.store.NewMessagePath("ALLE");  // filing from the main menu
      });
  EXPECT_EQ(w.tabs, 1) << "Esc in the board menu, not a second main menu";
  EXPECT_EQ(w.Text(0, 0, 33), " VELK V 1.50" + std::string(11, ' ') + "1 Rubriken");
  EXPECT_EQ(w.Text(4, 2, 4), "ALLE");
  EXPECT_EQ(w.Attr(4, 2), w.colors.MarkedTextColor);
  EXPECT_EQ(w.backend->presents_, 1);  // the menu read its key
}

TEST(BoardMenu, MoreBoardsThanLinesMoveByWholeRows) {
  std::vector<std::string> boards;
  for (int i = 0; i < 200; ++i) boards.push_back("B" + std::to_string(1000 + i));
  std::vector<int> keys(23, key::kDown);  // row 0 to row 23
  keys.push_back(key::kEsc);
  MenuWorld w(boards, keys);
  w.Run();
  EXPECT_EQ(w.store.list().current, 1 + 23 * 5);
  // 22 rows of boards on lines 3..24.  Screen j is the one read with the
  // cursor on row j.
  ASSERT_EQ(w.backend->screens.size(), 24u);
  auto line = [&](size_t shot, int row) {
    const std::string& s = w.backend->screens[shot];
    size_t at = 0;
    for (int r = 0; r < row; ++r) at = s.find('\n', at) + 1;
    return s.substr(at, s.find('\n', at) - at);
  };
  EXPECT_EQ(line(0, 2).substr(4, 5), "B1000");
  EXPECT_EQ(line(0, 23).substr(4, 5), "B1105");   // row 21, board 106
  EXPECT_EQ(line(21, 2).substr(4, 5), "B1000");   // row 21 reached: nothing moved
  EXPECT_EQ(line(22, 2).substr(4, 5), "B1005");   // row 22: the rows moved by one
  EXPECT_EQ(line(22, 23).substr(4, 5), "B1110");
  EXPECT_EQ(line(23, 2).substr(4, 5), "B1010");
  EXPECT_EQ(line(23, 23).substr(4, 5), "B1115");
  EXPECT_EQ(line(23, 24).substr(0, 13), " Enter Liste ");  // the bottom line stays the key line
}

std::string Line(const std::string& screen, int row) {
  size_t at = 0;
  for (int r = 0; r < row; ++r) at = screen.find('\n', at) + 1;
  return screen.substr(at, screen.find('\n', at) - at);
}

TEST(BoardMenu, TerminalSizedScreenKeyLineLastAndResizes) {
  // 120 boards: 24 rows of five.  On 80 x 24 lines 3..23 hold 21 rows; the
  // cursor on the last board shows rows 4..24.  A taller terminal shows
  // every row, a wider one changes nothing but the lines' length.
  std::vector<std::string> boards;
  for (int i = 0; i < 120; ++i) boards.push_back("B" + std::to_string(1000 + i));
  MenuWorld w(boards, {});
  w.backend->SetDeviceSize(80, 24);
  w.console.SetTextMode(kModeAuto);
  w.ui.windows.ReadScreenGeometry();
  w.store.list().current = 120;
  w.backend->AddResize(120, 40);
  w.backend->AddKeys({key::kLeft});
  w.backend->AddResize(80, 24);
  w.backend->AddKeys({key::kEsc});
  w.Run();
  const std::vector<std::string>& shots = w.backend->screens;
  // 80 x 24; 120 x 40 after the resize; the same after Left; 80 x 24 again.
  ASSERT_EQ(shots.size(), 4u);
  const std::string keys = " Enter Liste  Tab Befehle  / Suche  Leertaste markieren  ^A/^U alle  Esc Ende";
  struct Shot {
    int columns, rows;
    const char* first_board;  // on line 3
    int cursor_line;          // 0-based row of the cursor's board
  } want[] = {{80, 24, "B1015", 22}, {120, 40, "B1000", 25}, {80, 24, "B1015", 22}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Shot& x = want[i];
    const size_t shot = i == 2 ? 3 : i;
    const std::string& screen = shots[shot];
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), x.rows - 1);
    EXPECT_EQ(Line(screen, x.rows - 1), keys + std::string(static_cast<size_t>(x.columns) - keys.size(), ' '));
    EXPECT_EQ(Line(screen, 0).substr(0, 33), " VELK V 1.50" + std::string(9, ' ') + "120 Rubriken");
    EXPECT_EQ(Line(screen, 0).size(), static_cast<size_t>(x.columns));
    EXPECT_EQ(Line(screen, 2).substr(4, 5), x.first_board);
    const std::string& attrs = w.backend->attrs[shot];
    // The key line in the status colour; the cursor on board 120 (after
    // Left: 119), in column 65 (50) of its line.
    char status[3];
    std::snprintf(status, sizeof status, "%02X", w.colors.StatusColor);
    EXPECT_EQ(Line(attrs, x.rows - 1).substr(0, 2), status);
    EXPECT_EQ(Line(attrs, x.rows - 1).substr(static_cast<size_t>(x.columns - 1) * 2), status);
    char cursor[3];
    std::snprintf(cursor, sizeof cursor, "%02X", w.colors.CursorTextColor);
    const size_t col = i == 2 ? 49 : 64;
    EXPECT_EQ(Line(attrs, x.cursor_line).substr(col * 2, 2), cursor);
  }
  EXPECT_EQ(w.store.list().current, 119);
}

}  // namespace
}  // namespace velk
