// Clipped text in screen cells, on a bare screen.
#include "ui/screen_text.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// A 20 x 5 screen of dots in attribute 7.
Screen DottedScreen() {
  Screen s(20, 5);
  for (int r = 0; r < s.Rows(); ++r)
    for (int c = 0; c < s.Columns(); ++c) s.Put(c, r, '.', 7);
  return s;
}

TEST(ScreenText, RightAligned) {
  struct Case {
    int64_t n;
    size_t w;
    const char* expected;
    const char* note;
  } cases[] = {
      {5, 4, "   5", "padded on the left"},
      {-7, 3, " -7", "the sign counts"},
      {12345, 3, "12345", "a longer number is not cut"},
      {0, 0, "0", "no width"},
      {int64_t{3000000000}, 11, " 3000000000", "beyond 32 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(RightAligned(c.n, c.w), c.expected);
  }
}

TEST(ScreenText, PutRowAndClearRowStopAtTheScreenEdge) {
  Screen s = DottedScreen();
  s.GotoXY(3, 4);
  EXPECT_EQ(PutRow(s, 2, 1, "abc", 0x1E), 5);
  EXPECT_EQ(PutRow(s, 17, 2, "wxyz", 0x2F), 20);  // cut after "wxy"
  ClearRow(s, 4, 3, 0x30);
  EXPECT_EQ(DumpText(s, 0, 1, 19, 3),
            "..abc...............\n"
            ".................wxy\n"
            "....                ");
  std::string attrs = "07071E1E1E";
  for (int i = 0; i < 15; ++i) attrs += "07";
  EXPECT_EQ(DumpAttrs(s, 0, 1, 19, 1), attrs);
  EXPECT_EQ(s.At(19, 2).attr, 0x2F);
  EXPECT_EQ(s.At(3, 3).attr, 7);
  EXPECT_EQ(s.At(4, 3).attr, 0x30);
  EXPECT_EQ(s.At(19, 3).attr, 0x30);
  EXPECT_EQ(DumpText(s, 0, 4, 19, 4), std::string(20, '.'));  // the row below untouched
  EXPECT_EQ(s.WhereX(), 3);  // the cursor did not move
  EXPECT_EQ(s.WhereY(), 4);
}

TEST(ScreenText, PutInWindowAndOnFrame) {
  // The window is columns 5..14, rows 2..4 (1-based); "ABCDEF" from window
  // column 8 reaches the window's last cell at its third character.
  struct Case {
    bool frame;
    int x, y;
    const char* text;
    const char* row;  // the screen row of window row y, afterwards
    const char* note;
  } cases[] = {
      {false, 8, 1, "ABCDEF", "...........ABC......", "cut at the window's edge"},
      {true, 8, 1, "ABCDEF", "...........AB.......", "the frame's corner stays"},
      {false, -1, 2, "ABCD", "....CD..............", "cells left of the window dropped"},
      {true, 2, 3, "\r\n\x07", ".....\r\n\x07............", "codes are glyphs"},
      {false, 1, 4, "ABC", "....................", "a row below the window takes nothing"},
      {true, 1, 0, "ABC", "....................", "a row above the window takes nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Screen s = DottedScreen();
    s.SetWindow(5, 2, 14, 4);
    s.SetTextAttr(0x4E);
    s.GotoXY(2, 2);
    if (c.frame) {
      PutOnFrame(s, c.x, c.y, c.text);
    } else {
      PutInWindow(s, c.x, c.y, c.text);
    }
    const int row = c.y >= 1 && c.y <= 3 ? c.y : 3;  // the rows of the window, 1-based
    std::string cells;
    for (int col = 0; col < 20; ++col) cells += static_cast<char>(s.At(col, row).ch);
    EXPECT_EQ(cells, c.row);
    for (int col = 0; col < 20; ++col) {
      const bool written = s.At(col, row).ch != '.';
      EXPECT_EQ(s.At(col, row).attr, written ? 0x4E : 7) << "column " << col;
    }
    if (c.y < 1 || c.y > 3) {
      EXPECT_EQ(DumpText(s, 0, 0, 19, 4), DumpText(DottedScreen(), 0, 0, 19, 4));
    }
    EXPECT_EQ(s.WhereX(), 2);
    EXPECT_EQ(s.WhereY(), 2);
  }
}

TEST(ScreenText, WriteClippedStopsBeforeTheWindowsLastColumn) {
  struct Case {
    int x;
    const char* text;
    const char* row;  // window row 1 (screen row 1, columns 5..14) afterwards
    int cursor_x;
    const char* note;
  } cases[] = {
      {5, "abcdefghij", "....abcde.", 10, "cut to the room before the last column"},
      {2, "xy", ".xy.......", 4, "a short text whole"},
      {10, "abc", "..........", 10, "at the last column nothing goes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Screen s = DottedScreen();
    s.SetWindow(5, 2, 14, 4);
    s.SetTextAttr(0x4E);
    s.GotoXY(c.x, 1);
    WriteClipped(s, c.text);
    EXPECT_EQ(DumpText(s, 4, 1, 13, 1), c.row);
    EXPECT_EQ(DumpText(s, 4, 2, 13, 2), "..........");  // nothing wrapped
    EXPECT_EQ(s.WhereX(), c.cursor_x);
    EXPECT_EQ(s.WhereY(), 1);
  }
}

}  // namespace
}  // namespace velk
