#include "ui/choice_list.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "terminal/keys.h"
#include "terminal/renderer.h"
#include "ui/ui_kit.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::TestConsole;

constexpr uint8_t kText = 0x1E;          // TextColor
constexpr uint8_t kMarked = 0x2E;        // MarkedTextColor
constexpr uint8_t kCursor = 0x4E;        // CursorTextColor
constexpr uint8_t kCursorMarked = 0x4A;  // CursorMarkedTextColor

struct ChoiceListTest : ::testing::Test {
  std::unique_ptr<TestConsole> tc;
  Settings settings;
  ColorScheme colors;
  std::unique_ptr<Keyboard> keyboard;

  void Keys(std::vector<int> keys) {
    tc = std::make_unique<TestConsole>(std::move(keys));
    keyboard = std::make_unique<Keyboard>(*tc->console, settings);
    screen().SetTextAttr(kText);
  }
  Screen& screen() { return tc->console->screen(); }
  const std::vector<Screen>& frames() { return tc->backend->frames; }
  int Run(const ChoiceGrid& g) {
    DrawChoiceList(screen(), colors, g);
    return ChoiceList(screen(), *keyboard, colors, g);
  }
};

bool AnyAttr(const Screen& s, int left, int top, int right, int bottom, uint8_t a) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (s.At(c, r).attr == a) return true;
  return false;
}

// ---- the main menu: one column of six, hot keys "axCML?" ------------------

const PString kMenu[6] = {"a  Einzelne Mail einordnen", "Mails extrahieren (x)",
                          "C  XC: extrahieren mit Call", "M  Monitor-Datei sortieren",
                          "L  Datei ansehen",           "?  \x9A" "ber VELK"};

ChoiceGrid MenuGrid() {
  ChoiceGrid g;
  g.x = 5;
  g.y = 3;
  g.columns = 1;
  g.rows = 6;
  g.width = 33;
  g.gap = 4;
  g.count = 6;
  g.items = kMenu;
  g.hot_keys = "axCML?";
  return g;
}

TEST_F(ChoiceListTest, MainMenuDrawnInsideItsWindow) {
  Keys({});
  screen().SetWindow(10, 3, 60, 12);  // items start at 0-based (13, 4)
  DrawChoiceList(screen(), colors, MenuGrid());
  EXPECT_EQ(DumpText(screen(), 13, 4, 45, 9),
            "a  Einzelne Mail einordnen       \n"
            "Mails extrahieren (x)            \n"
            "C  XC: extrahieren mit Call      \n"
            "M  Monitor-Datei sortieren       \n"
            "L  Datei ansehen                 \n"
            "?  Über VELK                     ");
  EXPECT_EQ(screen().At(13, 4).attr, kMarked);   // 'a' at its first place
  EXPECT_EQ(screen().At(14, 4).attr, kText);
  EXPECT_EQ(screen().At(13, 5).attr, kText);     // "Mails": no 'x' yet
  EXPECT_EQ(screen().At(20, 5).attr, kMarked);   // the first 'x'
  EXPECT_EQ(screen().At(32, 5).attr, kText);     // the second 'x' stays
  EXPECT_EQ(screen().At(45, 9).attr, kText);     // padding in the list colour
  EXPECT_EQ(screen().At(46, 4).attr, 7);         // nothing past the width
  EXPECT_EQ(screen().TextAttr(), kText);
}

TEST_F(ChoiceListTest, MainMenuMovesWithoutScrollingAndHotKeyEnds) {
  const int d = key::kDown;
  for (int letter : {'M', 'm'}) {
    SCOPED_TRACE(letter);
    Keys({d, d, d, d, d, d, letter});
    EXPECT_EQ(Run(MenuGrid()), 4);
    // Before the key after five Downs: the cursor on item 6, row 8.
    const Screen& s = frames()[5];
    EXPECT_EQ(s.At(4, 7).attr, kCursorMarked);  // '?' of item 6
    EXPECT_EQ(s.At(5, 7).attr, kCursor);
    EXPECT_EQ(s.At(5, 6).attr, kText);
    // Down on the sixth item does nothing.
    EXPECT_EQ(frames()[6].Cells(), s.Cells());
    // The result item carries the cursor, the others are ordinary.
    EXPECT_EQ(screen().At(5, 5).attr, kCursor);
    EXPECT_EQ(screen().At(4, 5).attr, kCursorMarked);
    EXPECT_EQ(screen().At(4, 7).attr, kMarked);
    EXPECT_EQ(screen().TextAttr(), kText);
  }
}

// On a terminal a key that changes nothing writes nothing, and one cursor
// step of the widest menu costs little: the renderer gets the screens as
// they stood before each key read.
TEST_F(ChoiceListTest, CursorStepOnATerminalWritesLittle) {
  Keys({key::kUp, key::kDown, key::kEsc});
  EXPECT_EQ(Run(MenuGrid()), 0);
  ASSERT_EQ(frames().size(), 3u);
  Renderer renderer(TerminalCaps::Xterm(), [](std::string_view) {}, /*utf8=*/true);
  renderer.SetTerminalSize(80, 25);
  EXPECT_GT(renderer.Render(frames()[0]), 0u);
  EXPECT_EQ(renderer.Render(frames()[1]), 0u) << "Up on the first item";
  const size_t step = renderer.Render(frames()[2]);
  std::printf("[ bytes    ] main menu cursor moved by one item: %zu\n", step);
  EXPECT_GT(step, 0u);
  EXPECT_LE(step, 200u);
}

// ---- yes/no: the kit's grid (YesNoGrid) at (10, 5) -------------------------

TEST_F(ChoiceListTest, YesNo) {
  struct Row {
    std::vector<int> keys;
    int result;
    const char* note;
  } rows[] = {
      {{key::kRight, key::kEnter}, 2, "Right then Enter"},
      {{key::kEsc}, 0, "Esc"},
      {{'n'}, 2, "hot key n"},
      {{'J'}, 1, "hot key J"},
      {{key::kEnter}, 1, "Enter on the first"},
      {{key::kLeft, key::kRight, key::kRight, key::kEnter}, 2, "moves clamp"},
      {{'q', key::kEnter}, 1, "a key without item does nothing"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    Keys(r.keys);
    EXPECT_EQ(Run(YesNoGrid(10, 5)), r.result);
    EXPECT_EQ(DumpText(screen(), 9, 4, 17, 4), "Ja   Nein");
    if (r.result == 0) {
      EXPECT_FALSE(AnyAttr(screen(), 0, 0, 79, 24, kCursor));
      EXPECT_FALSE(AnyAttr(screen(), 0, 0, 79, 24, kCursorMarked));
      EXPECT_EQ(DumpAttrs(screen(), 9, 4, 17, 4), "2E1E1E1E072E1E1E1E");
    } else if (r.result == 1) {
      EXPECT_EQ(DumpAttrs(screen(), 9, 4, 17, 4), "4A4E4E4E072E1E1E1E");
    } else {
      EXPECT_EQ(DumpAttrs(screen(), 9, 4, 17, 4), "2E1E1E1E074A4E4E4E");
    }
  }
}

// ---- 31 items in 5 x 6: the paging case -----------------------------------

std::vector<PString> Boards(int n) {
  std::vector<PString> v;
  char buf[24];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, "RUBRIK%02d", i);
    v.emplace_back(buf);
  }
  return v;
}

ChoiceGrid BoardGrid(const std::vector<PString>& items) {
  ChoiceGrid g;
  g.x = 1;
  g.y = 1;
  g.columns = 5;
  g.rows = 6;
  g.width = 10;
  g.gap = 2;
  g.count = static_cast<int>(items.size());
  g.items = items;
  return g;
}

// Row text of the items first..first+4 (blanks past 31), 58 cells.
std::string PageRow(int first, int count = 31) {
  std::string s;
  char buf[24];
  for (int k = first; k < first + 5; ++k) {
    if (k > first) s += "  ";
    if (k <= count) {
      std::snprintf(buf, sizeof buf, "RUBRIK%02d  ", k);
      s += buf;
    } else {
      s += "          ";
    }
  }
  return s;
}

std::string Page(const Screen& s) { return DumpText(s, 0, 0, 57, 5); }
std::string ExpectedPage(int top, const char* indicator) {
  std::string out;
  for (int r = 0; r < 5; ++r) out += PageRow(top + 5 * r) + "\n";
  return out + indicator + std::string(50, ' ');
}

TEST_F(ChoiceListTest, ThirtyOneItemsPageByRows) {
  const auto items = Boards(31);
  const int d = key::kDown;
  Keys({d, d, d, d, d, key::kEnd, key::kHome, key::kEsc});
  EXPECT_EQ(Run(BoardGrid(items)), 0);
  ASSERT_EQ(frames().size(), 8u);
  // First page: 25 items, the indicator with the down arrow.
  EXPECT_EQ(Page(frames()[0]), ExpectedPage(1, "<mehr↓ >"));
  EXPECT_EQ(frames()[0].At(0, 0).attr, kCursor);
  EXPECT_EQ(frames()[0].At(0, 5).attr, kText);
  // Down from 21 to 26: top 6, both arrows.
  EXPECT_EQ(frames()[4].At(0, 4).attr, kCursor);
  EXPECT_EQ(Page(frames()[5]), ExpectedPage(6, "<mehr↓↑>"));
  EXPECT_EQ(frames()[5].At(0, 4).attr, kCursor);  // item 26
  EXPECT_EQ(frames()[5].At(0, 3).attr, kText);
  // End: top 11, item 31 first on the last item row, only the up arrow.
  EXPECT_EQ(Page(frames()[6]), ExpectedPage(11, "<mehr ↑>"));
  EXPECT_EQ(frames()[6].At(0, 4).attr, kCursor);
  EXPECT_EQ(frames()[6].At(12, 4).attr, kText);  // blanks after it
  // Home: the first page again.
  EXPECT_EQ(Page(frames()[7]), ExpectedPage(1, "<mehr↓ >"));
  EXPECT_EQ(frames()[7].At(0, 0).attr, kCursor);
  // Esc: nothing highlighted.
  EXPECT_FALSE(AnyAttr(screen(), 0, 0, 79, 24, kCursor));
}

// A list the user comes back to starts on the item chosen last, on the
// page that shows it.
TEST_F(ChoiceListTest, StartsOnAGivenItemAndItsPage) {
  const auto items = Boards(31);
  ChoiceGrid g = BoardGrid(items);
  g.start = 27;
  Keys({key::kEnter});
  EXPECT_EQ(Run(g), 27);
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_EQ(Page(frames()[0]), ExpectedPage(6, "<mehr↓↑>"));
  EXPECT_EQ(frames()[0].At(12, 4).attr, kCursor);  // item 27 on the fifth row
  EXPECT_EQ(frames()[0].At(0, 0).attr, kText);
  g.start = 99;  // past the end: the last item
  Keys({key::kEnter});
  EXPECT_EQ(Run(g), 31);
  g.start = 3;  // on the first page
  Keys({key::kUp, key::kRight, key::kEnter});
  EXPECT_EQ(Run(g), 4);
  EXPECT_EQ(Page(frames()[0]), ExpectedPage(1, "<mehr↓ >"));
}

TEST_F(ChoiceListTest, ThirtyItemsFitAndNeverScroll) {
  const auto items = Boards(30);
  Keys({key::kEnd, key::kRight, key::kEnter});
  DrawChoiceList(screen(), colors, BoardGrid(items));
  EXPECT_EQ(RowText(screen(), 5).substr(0, 58), PageRow(26, 30));
  EXPECT_EQ(ChoiceList(screen(), *keyboard, colors, BoardGrid(items)), 30);
  EXPECT_EQ(screen().At(48, 5).attr, kCursor);
  EXPECT_EQ(RowText(screen(), 0).substr(0, 58), PageRow(1, 30));
}

TEST_F(ChoiceListTest, UpWithinThePageKeepsIt) {
  const auto items = Boards(31);
  const int d = key::kDown;
  // To 26 (top 6), Up to 21 (still on the page), Home, End, Left twice.
  Keys({d, d, d, d, d, key::kUp, key::kHome, key::kEnd, key::kLeft, key::kLeft, key::kEnter});
  EXPECT_EQ(Run(BoardGrid(items)), 29);
  EXPECT_EQ(Page(frames()[6]), ExpectedPage(6, "<mehr↓↑>"));  // Up stays on the page
  EXPECT_EQ(frames()[6].At(0, 3).attr, kCursor);
  EXPECT_EQ(Page(screen()), ExpectedPage(11, "<mehr ↑>"));
}

TEST_F(ChoiceListTest, LeftBeforeThePageMovesItUp) {
  const auto items = Boards(31);
  const int d = key::kDown;
  Keys({d, d, d, d, d, key::kUp, key::kUp, key::kUp, key::kUp, key::kRight, key::kLeft,
        key::kLeft, key::kEnter});
  // 26 -> Up x4 -> 6 (top 6), Right 7, Left 6, Left 5: top 1.
  EXPECT_EQ(Run(BoardGrid(items)), 5);
  EXPECT_EQ(Page(screen()), ExpectedPage(1, "<mehr↓ >"));
  EXPECT_EQ(screen().At(48, 0).attr, kCursor);
}

// ---- first-letter jump without hot keys -----------------------------------

TEST_F(ChoiceListTest, LetterJumpWithoutHotKeys) {
  const PString fruit[4] = {"Apfel", "Birne", "Banane", "Kirsche"};
  ChoiceGrid g;
  g.x = 1;
  g.y = 1;
  g.rows = 4;
  g.width = 8;
  g.count = 4;
  g.items = fruit;
  struct Row {
    std::vector<int> keys;
    int result;
    const char* note;
  } rows[] = {
      {{'b', key::kEnter}, 2, "first item with the letter"},
      {{'K', key::kEnter}, 4, "upper case"},
      {{key::kDown, key::kDown, key::kDown, 'a', key::kEnter}, 1, "searches from the start"},
      {{'z', key::kEnter}, 4, "no item begins with it: the last"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    Keys(r.keys);
    EXPECT_EQ(Run(g), r.result);
  }
}

TEST_F(ChoiceListTest, LetterJumpMovesThePage) {
  auto items = Boards(31);
  items[27] = "ZENTRALE";  // item 28
  Keys({'z', key::kEnter});
  EXPECT_EQ(Run(BoardGrid(items)), 28);
  EXPECT_EQ(screen().At(0, 0).ch, 'R');
  EXPECT_EQ(DumpText(screen(), 0, 0, 7, 0), "RUBRIK06");  // top 6
  EXPECT_EQ(screen().At(24, 4).attr, kCursor);            // item 28 in row 5
}

TEST_F(ChoiceListTest, EndOfInputLeavesWithEsc) {
  Keys({key::kDown});
  EXPECT_EQ(Run(BoardGrid(Boards(31))), 0);
}

}  // namespace
}  // namespace velk
