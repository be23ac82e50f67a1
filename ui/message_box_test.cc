#include "ui/message_box.h"

#include <gtest/gtest.h>

#include "platform/heap.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::FillPattern;
using testing::TestConsole;

TEST(PlaceMessage, Table) {
  struct Row {
    int max_x, max_y, n;
    int left, top, right, bottom, text_column, shown;
    const char* note;
  } rows[] = {
      {79, 24, 20, 26, 10, 49, 12, 3, 20, "20 characters on 80 x 25"},
      {79, 49, 20, 26, 22, 49, 24, 3, 20, "50 rows: rows 22 to 24"},
      {79, 42, 10, 31, 19, 44, 21, 3, 10, "43 rows"},
      {79, 24, 0, 36, 10, 39, 12, 3, 0, "empty text: 4 cells wide"},
      {79, 24, 71, 1, 10, 75, 12, 3, 71, "71 characters: the rule still fits"},
      {79, 24, 72, 1, 10, 76, 12, 3, 72, "72: moved right to column 1"},
      {79, 24, 76, 1, 10, 80, 12, 3, 76, "76: the whole width"},
      {79, 24, 77, 1, 10, 80, 12, 3, 77, "77: no blank before the right frame"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    MessagePlacement p = PlaceMessage(r.max_x, r.max_y, r.n);
    EXPECT_EQ(p.left, r.left);
    EXPECT_EQ(p.top, r.top);
    EXPECT_EQ(p.right, r.right);
    EXPECT_EQ(p.bottom, r.bottom);
    EXPECT_EQ(p.text_column, r.text_column);
    EXPECT_EQ(p.shown, r.shown);
  }
}

struct MessageBoxTest : ::testing::Test {
  explicit MessageBoxTest(std::vector<int> keys = {'x'}, bool headless = false, int rows = 25)
      : tc(std::move(keys), headless, rows),
        windows(*tc.console, heap),
        keyboard(*tc.console, settings),
        boxes(*tc.console, windows, keyboard, settings, colors) {}
  TestConsole tc;
  HeapAccount heap{1 << 20};
  Settings settings;
  ColorScheme colors;
  WindowStack windows;
  Keyboard keyboard;
  MessageBoxes boxes;
  Screen& screen() { return tc.console->screen(); }
  // The screen as it stood while the box waited for its key.
  const Screen& Shown() {
    EXPECT_EQ(tc.backend->frames.size(), 1u);
    return tc.backend->frames.back();
  }
};

TEST_F(MessageBoxTest, TwentyCharactersOn80x25) {
  const Screen before = screen();
  boxes.ShowMessage("Rubrik nicht da !!!!");
  const Screen& s = Shown();
  EXPECT_EQ(DumpText(s, 24, 8, 50, 13),
            "                           \n"
            " ╔══════════════════════╗  \n"
            " ║ Rubrik nicht da !!!! ║  \n"
            " ╚══════════════════════╝  \n"
            "                           \n"
            "                           ");
  EXPECT_EQ(DumpAttrs(s, 24, 8, 50, 13),
            "070707070707070707070707070707070707070707070707070707\n"
            "073232323232323232323232323232323232323232323232320707\n"
            "07320D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D0D320807\n"
            "073232323232323232323232323232323232323232323232320807\n"
            "070708080808080808080808080808080808080808080808080807\n"
            "070707070707070707070707070707070707070707070707070707");
  EXPECT_EQ(tc.backend->bells_, 1);
  // The key was taken and the screen is as before.
  EXPECT_EQ(tc.console->ReadKeyCode(), 27);
  EXPECT_TRUE(tc.console->InputEnded());
  EXPECT_EQ(screen().Cells(), before.Cells());
  EXPECT_EQ(windows.Depth(), 0u);
}

TEST_F(MessageBoxTest, EightyCharactersShowTheFirst77) {
  std::string text;
  for (int i = 0; i < 80; ++i) text.push_back(static_cast<char>('A' + i % 26));
  boxes.ShowMessage(text);
  const Screen& s = Shown();
  EXPECT_EQ(RowText(s, 10), "║ " + text.substr(0, 77) + "║");
  EXPECT_EQ(s.At(0, 9).ch, 201);
  EXPECT_EQ(s.At(79, 11).ch, 188);
}

TEST_F(MessageBoxTest, EmptyTextGivesFourCellBox) {
  boxes.ShowMessage("");
  const Screen& s = Shown();
  EXPECT_EQ(DumpText(s, 35, 9, 38, 11),
            "╔══╗\n"
            "║  ║\n"
            "╚══╝");
  EXPECT_EQ(DumpAttrs(s, 35, 10, 38, 10), "320D0D32");
}

struct MessageBox50Test : MessageBoxTest {
  MessageBox50Test() : MessageBoxTest({'x'}, false, 50) {
    windows.ReadScreenGeometry();
  }
};

TEST_F(MessageBox50Test, FiftyRowsCoverRows22To24) {
  boxes.ShowMessage("Rubrik nicht da !!!!");
  const Screen& s = Shown();
  EXPECT_EQ(s.At(25, 21).ch, 201);  // 1-based (26, 22)
  EXPECT_EQ(s.At(25, 23).ch, 200);
  EXPECT_EQ(s.At(27, 22).ch, 'R');
  EXPECT_EQ(s.At(25, 20).ch, ' ');
}

TEST_F(MessageBoxTest, QuitDrawsBeepsAndRemovesWithoutWaiting) {
  settings.Quit = true;
  FillPattern(screen());
  const Screen before = screen();
  boxes.ShowMessage("Nachricht");
  EXPECT_EQ(tc.backend->bells_, 1);
  EXPECT_TRUE(tc.backend->frames.empty());  // never waited for a key
  EXPECT_EQ(tc.console->ReadKeyCode(), 'x');  // the key is still there
  EXPECT_EQ(screen().Cells(), before.Cells());
}

TEST_F(MessageBoxTest, BeepOffMakesNoSound) {
  settings.BeepOn = false;
  boxes.ShowMessage("still");
  EXPECT_EQ(tc.backend->bells_, 0);
}

struct HeadlessMessageBoxTest : MessageBoxTest {
  HeadlessMessageBoxTest() : MessageBoxTest({'x'}, true) {}
};

TEST_F(HeadlessMessageBoxTest, TextGoesToStandardErrorAndNoWait) {
  boxes.ShowMessage("Nachricht nicht hinzugef\x81gt !!!");
  EXPECT_EQ(tc.backend->error_lines_,
            std::vector<std::string>{"Nachricht nicht hinzugef\x81gt !!!"});
  EXPECT_EQ(tc.console->ReadKeyCode(), 'x');
}

TEST_F(MessageBoxTest, ControlCodesInTextStayInsideTheBox) {
  // A name read from a file may hold control codes; they show as glyphs.
  boxes.ShowMessage(std::string("ab\r\ncd", 6));
  const Screen& s = Shown();
  EXPECT_EQ(s.At(36, 10).ch, 13);
  EXPECT_EQ(s.At(37, 10).ch, 10);
  EXPECT_EQ(s.At(38, 10).ch, 'c');
  EXPECT_EQ(s.At(41, 10).ch, 186);
  EXPECT_EQ(DumpText(s, 32, 11, 41, 11), "╚════════╝");  // the frame is whole
}

TEST_F(MessageBoxTest, FatalMessageShowsTheBoxThenEnds) {
  FillPattern(screen());
  const Screen before = screen();
  try {
    boxes.FatalMessage("Zu viele QSOs");
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kFatal);
    EXPECT_EQ(end.exit_code, kExitFatal);
    EXPECT_EQ(end.text, "Zu viele QSOs");
  }
  EXPECT_NE(RowText(Shown(), 10).find("Zu viele QSOs"), std::string::npos);
  EXPECT_EQ(screen().Cells(), before.Cells());
  EXPECT_EQ(windows.Depth(), 0u);
}

}  // namespace
}  // namespace velk
