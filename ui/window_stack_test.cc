#include "ui/window_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/heap.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::FillPattern;
using testing::TestConsole;

struct WindowStackTest : ::testing::Test {
  TestConsole tc;
  HeapAccount heap{1 << 20};
  Screen& screen() { return tc.console->screen(); }
};

TEST_F(WindowStackTest, GeometryOf80x25And80x50) {
  WindowStack w(*tc.console, heap);
  EXPECT_EQ(w.ScreenMaxX(), 79);
  EXPECT_EQ(w.ScreenMaxY(), 24);
  EXPECT_EQ(w.ScreenBytes(), 4000);
  tc.console->SetTextMode(kModeHighRes);
  w.ReadScreenGeometry();
  EXPECT_EQ(w.ScreenMaxY(), 49);
  EXPECT_EQ(w.ScreenBytes(), 8000);
}

TEST_F(WindowStackTest, DrawFrameOnSmallWindow) {
  WindowStack w(*tc.console, heap);
  w.OpenWindow(3, 2, 8, 5);
  screen().SetTextAttr(0x1E);
  screen().ClrScr();
  screen().SetTextAttr(0x32);
  w.DrawFrame();
  // Columns 1..8, rows 0..5 (0-based): frame in 32, inside 1E, shadow 08 on
  // the blanks of the screen below and right, characters kept.
  EXPECT_EQ(DumpText(screen(), 1, 0, 9, 6),
            "         \n"
            " ╔════╗  \n"
            " ║    ║  \n"
            " ║    ║  \n"
            " ╚════╝  \n"
            "         \n"
            "         ");
  EXPECT_EQ(DumpAttrs(screen(), 1, 0, 9, 6),
            "070707070707070707\n"
            "073232323232320707\n"
            "07321E1E1E1E320807\n"
            "07321E1E1E1E320807\n"
            "073232323232320807\n"
            "070708080808080807\n"
            "070707070707070707");
  // The window is not changed by the frame.
  EXPECT_EQ(screen().WindowLeft(), 2);
  EXPECT_EQ(screen().WindowBottom(), 4);
}

TEST_F(WindowStackTest, ShadowOfThe10_8_70_20Window) {
  WindowStack w(*tc.console, heap);
  FillPattern(screen());
  const Screen before = screen();
  w.OpenWindow(10, 8, 70, 20);
  screen().SetTextAttr(0x4F);
  w.DrawFrame();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      SCOPED_TRACE("cell " + std::to_string(c) + "," + std::to_string(r));
      // 1-based row 21, columns 11..71 and column 71, rows 9..21.
      const bool shadow = (r == 20 && c >= 10 && c <= 70) || (c == 70 && r >= 8 && r <= 20);
      const bool frame = c >= 9 && c <= 69 && r >= 7 && r <= 19 &&
                         (c == 9 || c == 69 || r == 7 || r == 19);
      if (shadow) {
        EXPECT_EQ(screen().At(c, r).attr, 8);
        EXPECT_EQ(screen().At(c, r).ch, before.At(c, r).ch);
      } else if (frame) {
        EXPECT_EQ(screen().At(c, r).attr, 0x4F);
      } else {
        EXPECT_EQ(screen().At(c, r), before.At(c, r));
      }
    }
  }
  EXPECT_EQ(screen().At(9, 7).ch, 201);
  EXPECT_EQ(screen().At(69, 7).ch, 187);
  EXPECT_EQ(screen().At(9, 19).ch, 200);
  EXPECT_EQ(screen().At(69, 19).ch, 188);
  EXPECT_EQ(screen().At(40, 7).ch, 205);
  EXPECT_EQ(screen().At(40, 19).ch, 205);
  EXPECT_EQ(screen().At(9, 12).ch, 186);
  EXPECT_EQ(screen().At(69, 12).ch, 186);
}

TEST_F(WindowStackTest, FrameOnTheLastRowDoesNotScroll) {
  WindowStack w(*tc.console, heap);
  FillPattern(screen());
  const Screen before = screen();
  screen().TakeRowMoves();
  w.OpenWindow(1, 20, 80, 25);
  screen().SetTextAttr(0x07);
  w.DrawFrame();
  EXPECT_TRUE(screen().TakeRowMoves().empty());
  EXPECT_EQ(screen().At(79, 24).ch, 188);
  EXPECT_EQ(screen().At(0, 24).ch, 200);
  EXPECT_EQ(screen().At(0, 19).ch, 201);
  EXPECT_EQ(screen().At(40, 21), before.At(40, 21));  // inside untouched
  EXPECT_EQ(RowText(screen(), 18), RowText(before, 18));
}

TEST_F(WindowStackTest, OpenCloseRestoresScreenAndTextState) {
  WindowStack w(*tc.console, heap);
  FillPattern(screen());
  screen().SetWindow(5, 5, 60, 20);
  screen().SetTextAttr(0x1E);
  screen().GotoXY(7, 3);
  const Screen before = screen();

  w.OpenWindow(10, 8, 70, 20);
  EXPECT_EQ(screen().WindowLeft(), 9);
  EXPECT_EQ(screen().WhereX(), 1);
  screen().SetTextAttr(0x70);
  screen().ClrScr();
  w.DrawFrame();
  screen().Write("Inhalt");
  w.CloseWindow();

  EXPECT_EQ(screen().Cells(), before.Cells());
  EXPECT_EQ(screen().TextAttr(), 0x1E);
  EXPECT_EQ(screen().WindowLeft(), 4);
  EXPECT_EQ(screen().WindowTop(), 4);
  // A window smaller than the screen comes back reaching to the screen's
  // lower-right corner.
  EXPECT_EQ(screen().WindowRight(), 79);
  EXPECT_EQ(screen().WindowBottom(), 24);
  EXPECT_EQ(screen().WhereX(), 7);
  EXPECT_EQ(screen().WhereY(), 3);
  EXPECT_EQ(w.Depth(), 0u);
}

TEST_F(WindowStackTest, NestedWindowsCloseInReverseOrder) {
  WindowStack w(*tc.console, heap);
  FillPattern(screen());
  const Screen original = screen();
  w.OpenWindow(5, 5, 50, 15);
  screen().SetTextAttr(0x1F);
  screen().ClrScr();
  w.DrawFrame();
  const Screen with_outer = screen();
  w.OpenWindow(20, 8, 70, 20);
  screen().SetTextAttr(0x2F);
  screen().ClrScr();
  w.DrawFrame();
  EXPECT_NE(screen().Cells(), with_outer.Cells());
  w.CloseWindow();
  // The outer frame and its shadow are back while the outer window is open.
  EXPECT_EQ(screen().Cells(), with_outer.Cells());
  EXPECT_EQ(screen().WindowLeft(), 4);
  w.CloseWindow();
  EXPECT_EQ(screen().Cells(), original.Cells());
}

TEST_F(WindowStackTest, InvalidCornersKeepWindowButSaveScreen) {
  WindowStack w(*tc.console, heap);
  FillPattern(screen());
  const Screen before = screen();
  w.OpenWindow(0, 0, 79, 24);  // 0 is no valid coordinate
  EXPECT_EQ(w.Depth(), 1u);
  EXPECT_EQ(screen().WindowLeft(), 0);
  EXPECT_EQ(screen().WindowRight(), 79);
  screen().SetTextAttr(0x07);
  screen().ClrScr();
  w.CloseWindow();
  EXPECT_EQ(screen().Cells(), before.Cells());
}

TEST_F(WindowStackTest, CloseAfterModeChangeSetsOldModeAndCopy) {
  WindowStack w(*tc.console, heap);
  FillPattern(screen());
  const Screen start = screen();
  // Start-up: save the start screen, then switch to the high mode.
  w.OpenWindow(1, 1, 80, 25);
  tc.console->SetTextMode(kModeHighRes);
  w.ReadScreenGeometry();
  ASSERT_EQ(screen().Rows(), 50);
  EXPECT_EQ(w.ScreenBytes(), 8000);
  screen().Write("im Modus 259");
  w.CloseWindow();
  EXPECT_EQ(screen().Mode(), kModeColor80);
  EXPECT_EQ(screen().Rows(), 25);
  EXPECT_EQ(screen().Cells(), start.Cells());
  EXPECT_EQ(w.ScreenMaxY(), 24);
  EXPECT_EQ(w.ScreenBytes(), 4000);
}

TEST_F(WindowStackTest, CloseAfterTheScreenTookANewSize) {
  // A window opened on 80 x 24 and closed after the screen followed the
  // terminal: the saved cells come back where they fit, the rest is blank,
  // the window is the whole new screen and the geometry stays the new one.
  for (const auto& [columns, rows] : {std::pair{120, 40}, std::pair{80, 30}, std::pair{100, 24}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    TestConsole t;
    t.backend->SetDeviceSize(80, 24);
    Console& con = *t.console;
    con.SetTextMode(kModeAuto);
    WindowStack w(con, heap);
    FillPattern(con.screen());
    const Screen before = con.screen();
    w.OpenWindow(10, 5, 60, 15);
    t.backend->SetDeviceSize(columns, rows);
    ASSERT_TRUE(con.FollowDeviceSize());
    w.ReadScreenGeometry();
    con.screen().SetTextAttr(0x4F);
    con.screen().ClrScr();
    w.CloseWindow();
    const Screen& after = con.screen();
    ASSERT_EQ(after.Columns(), columns);
    ASSERT_EQ(after.Rows(), rows);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const Cell want = c < 80 && r < 24 ? before.At(c, r) : Cell{' ', 7};
        ASSERT_EQ(after.At(c, r), want) << c << "," << r;
      }
    }
    EXPECT_EQ(after.WindowLeft(), 0);
    EXPECT_EQ(after.WindowRight(), columns - 1);
    EXPECT_EQ(after.WindowBottom(), rows - 1);
    EXPECT_EQ(w.ScreenMaxX(), columns - 1);
    EXPECT_EQ(w.ScreenMaxY(), rows - 1);
  }
}

TEST_F(WindowStackTest, EndHandlerClosesAllWindowsNewestFirst) {
  WindowStack w(*tc.console, heap);
  EndHandlers ends;
  w.Start(ends);
  FillPattern(screen());
  const Screen original = screen();
  for (int i = 0; i < 3; ++i) {
    w.OpenWindow(10 + i, 5 + i, 60 + i, 15 + i);
    screen().SetTextAttr(static_cast<uint8_t>(0x10 * (i + 1)));
    screen().ClrScr();
    w.DrawFrame();
  }
  ASSERT_EQ(w.Depth(), 3u);
  // Closed oldest first, the last copy put back would be the newest's,
  // which holds the other two windows.
  ends.RunAll(ProgramEnd{});
  EXPECT_EQ(w.Depth(), 0u);
  EXPECT_EQ(screen().Cells(), original.Cells());
}

TEST_F(WindowStackTest, CopiesAreCountedAgainstTheHeap) {
  HeapAccount small(2 * (4000 + kWindowRecordBytes) + 10);
  WindowStack w(*tc.console, small);
  w.OpenWindow(1, 1, 10, 10);
  w.OpenWindow(1, 1, 10, 10);
  EXPECT_EQ(small.FreeBytes(), 10);
  try {
    w.OpenWindow(1, 1, 10, 10);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kRunTimeError);
    EXPECT_EQ(end.error_number, 203);
    EXPECT_EQ(end.exit_code, kExitRunTimeError);
  }
  EXPECT_EQ(w.Depth(), 2u);
  w.CloseAllWindows();
  EXPECT_EQ(small.FreeBytes(), small.Size());
}

}  // namespace
}  // namespace velk
