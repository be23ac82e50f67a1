// Text output rules of the cell buffer: window, cursor, wrap, scroll,
// control codes, clearing, line insert/delete.
#include "terminal/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/console.h"
#include "terminal/keys.h"

namespace velk {
namespace {

TEST(Screen, WindowIsSetOnlyWithValidCorners) {
  struct Row {
    int x1, y1, x2, y2;
    bool takes;
    const char* note;
  } rows[] = {
      {1, 1, 80, 25, true, "whole screen"},
      {10, 5, 20, 8, true, "inner window"},
      {5, 5, 5, 5, true, "one cell"},
      {0, 0, 79, 24, false, "0 is no coordinate"},
      {10, 5, 9, 8, false, "x2 < x1"},
      {1, 1, 81, 25, false, "beyond the columns"},
      {1, 1, 80, 26, false, "beyond the rows"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    Screen s;
    s.SetWindow(2, 2, 30, 10);
    s.GotoXY(3, 4);
    s.SetWindow(r.x1, r.y1, r.x2, r.y2);
    if (r.takes) {
      EXPECT_EQ(s.WindowLeft(), r.x1 - 1);
      EXPECT_EQ(s.WindowTop(), r.y1 - 1);
      EXPECT_EQ(s.WindowRight(), r.x2 - 1);
      EXPECT_EQ(s.WindowBottom(), r.y2 - 1);
      EXPECT_EQ(s.WhereX(), 1);
      EXPECT_EQ(s.WhereY(), 1);
    } else {
      EXPECT_EQ(s.WindowLeft(), 1);
      EXPECT_EQ(s.WindowRight(), 29);
      EXPECT_EQ(s.WhereX(), 3);
      EXPECT_EQ(s.WhereY(), 4);
    }
  }
}

TEST(Screen, CursorMovesOutsideTheWindowAreIgnored) {
  Screen s;
  s.SetWindow(10, 5, 19, 7);
  s.GotoXY(10, 3);
  EXPECT_EQ(s.WhereX(), 10);
  EXPECT_EQ(s.CursorColumn(), 18);
  s.GotoXY(11, 1);
  s.GotoXY(1, 4);
  s.GotoXY(0, 1);
  EXPECT_EQ(s.WhereX(), 10);
  EXPECT_EQ(s.WhereY(), 3);
}

TEST(Screen, WritingWrapsAndScrollsInsideTheWindow) {
  Screen s;
  s.SetTextAttr(0x1E);
  s.SetWindow(3, 2, 6, 3);  // 4 x 2
  s.Write("abcdefgh");      // fills both rows; the last write scrolls
  EXPECT_EQ(DumpText(s, 2, 1, 5, 2), "efgh\n    ");
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 2);
  EXPECT_EQ(DumpAttrs(s, 2, 2, 5, 2), "1E1E1E1E");  // new row in the attribute
  // Outside the window nothing changed.
  EXPECT_EQ(DumpText(s, 0, 0, 7, 0), "        ");
  EXPECT_EQ(s.At(6, 1).ch, ' ');
}

TEST(Screen, ControlCodes) {
  Screen s;
  s.SetWindow(1, 1, 10, 3);
  s.Write("ab");
  s.Write(8);
  s.Write('X');  // backspace then overwrite
  s.Write(13);
  s.Write('Y');  // carriage return: column 1
  s.Write(10);
  s.Write('Z');  // line feed: next row, same column
  s.Write(8);
  s.Write(8);
  s.Write(8);  // backspace stops in column 1
  s.Write(7);
  s.Write(1);  // any other control code is a glyph
  EXPECT_EQ(DumpText(s, 0, 0, 3, 1), "YX  \n\u263aZ  ");
  EXPECT_EQ(s.TakeBells(), 1);
  EXPECT_EQ(s.TakeBells(), 0);
}

// A text written at once leaves the screen as its characters written one
// by one do: glyphs, controls, wraps and scrolls in a window of 5 x 3.
TEST(Screen, ATextWrittenAtOnceIsItsCharactersWrittenOneByOne) {
  const std::vector<std::string> texts = {
      "abcdefghijklmnopqrstuvwxyz0123", "ab\r\ncd\x08\x08\x08X\x07yz", "abcde\r\n", "\n\n\n\n",
      "abcd\x08\x08efghij\rK", std::string("a\0b\x01\x1b\x7f\xff", 7), "",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    Screen whole;
    Screen each;
    for (Screen* s : {&whole, &each}) {
      s->SetWindow(3, 2, 7, 4);
      s->SetTextAttr(0x1E);
      s->GotoXY(3, 2);
    }
    whole.Write(t);
    for (char c : t) each.Write(static_cast<uint8_t>(c));
    EXPECT_EQ(DumpText(whole, 0, 0, 9, 5), DumpText(each, 0, 0, 9, 5));
    EXPECT_EQ(DumpAttrs(whole, 0, 0, 9, 5), DumpAttrs(each, 0, 0, 9, 5));
    EXPECT_EQ(whole.WhereX(), each.WhereX());
    EXPECT_EQ(whole.WhereY(), each.WhereY());
    EXPECT_EQ(whole.TakeBells(), each.TakeBells());
    EXPECT_EQ(whole.TakeRowMoves().size(), each.TakeRowMoves().size());
  }
}

TEST(Screen, WriteLnAtTheBottomScrolls) {
  Screen s(80, 25);
  s.GotoXY(1, 25);
  s.WriteLn("last");
  EXPECT_EQ(RowText(s, 23).substr(0, 4), "last");
  EXPECT_EQ(s.WhereY(), 25);
  auto moves = s.TakeRowMoves();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_TRUE(moves[0].up);
  EXPECT_EQ(moves[0].top, 0);
  EXPECT_EQ(moves[0].bottom, 24);
}

TEST(Screen, RowMovesOfAScreenNeverShownStayBounded) {
  // A headless run writes lines for as long as its input lasts and never
  // takes the moves: they must not pile up, and the newest one is kept.
  Screen s(80, 25);
  s.SetWindow(1, 1, 80, 10);
  s.GotoXY(1, 10);
  for (int i = 0; i < 100000; ++i) s.WriteLn("x");
  s.GotoXY(1, 3);
  s.InsLine();
  const auto moves = s.TakeRowMoves();
  EXPECT_LE(moves.size(), kMaxRowMoves);
  ASSERT_FALSE(moves.empty());
  EXPECT_FALSE(moves.back().up);
  EXPECT_EQ(moves.back().top, 2);
  EXPECT_TRUE(s.TakeRowMoves().empty());
}

TEST(Screen, ClearingUsesTheCurrentAttribute) {
  Screen s;
  s.Write("hello world");
  s.SetWindow(3, 1, 8, 2);
  s.SetTextAttr(0x4F);
  s.GotoXY(2, 1);
  s.ClrEol();
  EXPECT_EQ(DumpText(s, 0, 0, 10, 0), "hel     rld");
  EXPECT_EQ(s.WhereX(), 2);
  s.ClrScr();
  EXPECT_EQ(DumpAttrs(s, 1, 1, 8, 1), "074F4F4F4F4F4F07");
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 1);
}

TEST(Screen, InsertAndDeleteLineMoveTheRowsBelowTheCursor) {
  Screen s;
  s.SetWindow(1, 1, 80, 4);
  s.Write("1\r\n2\r\n3\r\n4");
  s.GotoXY(1, 2);
  s.InsLine();
  EXPECT_EQ(DumpText(s, 0, 0, 0, 3), "1\n \n2\n3");
  s.DelLine();
  s.DelLine();
  EXPECT_EQ(DumpText(s, 0, 0, 0, 4), "1\n3\n \n \n ");
  EXPECT_EQ(s.TakeRowMoves().size(), 3u);
}

TEST(Screen, TextModeMakesTheWholeScreenTheWindow) {
  Screen s;
  s.SetWindow(5, 5, 10, 10);
  s.SetTextMode(kModeHighRes, 50);
  EXPECT_EQ(s.Rows(), 50);
  EXPECT_EQ(s.WindowBottom(), 49);
  EXPECT_EQ(s.WindowLeft(), 0);
  EXPECT_EQ(s.WhereX(), 1);
}

TEST(Console, QueuedKeysComeFirstAndEndOfInputGivesEsc) {
  Console c(std::make_unique<ScriptedBackend>(std::vector<int>{'a', key::kF1}));
  c.QueueKey(72, 224);
  c.QueueKey(28, 13);
  EXPECT_EQ(c.ReadKeyCode(), key::kUp);
  EXPECT_EQ(c.ReadKeyCode(), key::kEnter);
  EXPECT_EQ(c.ReadKeyCode(), 'a');
  EXPECT_EQ(c.ReadKeyCode(), key::kF1);
  EXPECT_EQ(c.ReadKeyCode(), key::kEsc);
  EXPECT_TRUE(c.InputEnded());
  EXPECT_EQ(c.ReadKeyCode(), key::kEsc);
}

TEST(Console, ReadLineEditsAndEchoes) {
  Console c(std::make_unique<ScriptedBackend>(
      std::vector<int>{'a', 'b', 'c', key::kBackspace, 'd', 'e', 'f', key::kEnter, 'x', key::kEsc, 'y',
                       key::kEnter}));
  EXPECT_EQ(c.ReadLine(4), "abde");  // 'f' beyond the maximum beeps
  EXPECT_EQ(c.screen().WhereY(), 2);
  EXPECT_EQ(c.screen().WhereX(), 1);
  EXPECT_EQ(RowText(c.screen(), 0).substr(0, 5), "abde ");
  EXPECT_EQ(c.ReadLine(10), "y");  // Esc emptied the "x"
}

TEST(Console, HighModeFallsBackTo43RowsOnSmallDevices) {
  struct Small : ScriptedBackend {
    int DeviceRows() const override { return 45; }
  };
  Console c(std::make_unique<Small>());
  c.SetTextMode(kModeHighRes);
  EXPECT_EQ(c.screen().Rows(), 43);
  c.SetTextMode(kModeColor80);
  EXPECT_EQ(c.screen().Rows(), 25);
}

TEST(Console, AutoModeTakesTheDevicesSizeWithinLimits) {
  struct Case {
    int device_columns, device_rows;  // 0: no device size (headless)
    int columns, rows;
  } cases[] = {
      {0, 0, 80, 25},        // no terminal: the classic screen
      {80, 24, 80, 24},      // the usual terminal: no 25th row missing
      {120, 40, 120, 40},
      {60, 20, 80, 24},      // smaller: at least 80 x 24 (the renderer says so)
      {100, 20, 100, 24},    // each direction on its own
      {400, 300, 255, 255},  // what a row of text holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.device_columns) + "x" + std::to_string(c.device_rows));
    auto* backend = new ScriptedBackend();
    if (c.device_columns > 0) backend->SetDeviceSize(c.device_columns, c.device_rows);
    Console con{std::unique_ptr<ConsoleBackend>(backend)};
    con.SetTextMode(kModeAuto);
    EXPECT_EQ(con.screen().Mode(), kModeAuto);
    EXPECT_EQ(con.screen().Columns(), c.columns);
    EXPECT_EQ(con.screen().Rows(), c.rows);
    EXPECT_EQ(con.screen().WindowRight(), c.columns - 1);
    EXPECT_FALSE(con.FollowDeviceSize());  // nothing to follow yet
    // The fixed modes keep 80 columns whatever the device.
    con.SetTextMode(kModeColor80);
    EXPECT_EQ(con.screen().Columns(), 80);
    EXPECT_EQ(con.screen().Rows(), 25);
    EXPECT_FALSE(con.FollowDeviceSize());  // only the automatic mode follows
  }
}

TEST(Console, PageKeyReadFollowsAResizeDuringTheWait) {
  auto* backend = new ScriptedBackend({'a'});
  backend->SetDeviceSize(80, 24);
  backend->AddResize(120, 40);
  backend->AddKeys({'b'});
  Console c{std::unique_ptr<ConsoleBackend>(backend)};
  c.SetTextMode(kModeAuto);
  std::vector<std::string> sizes;  // as seen before each wait
  auto before_wait = [&] {
    c.FollowDeviceSize();
    sizes.push_back(std::to_string(c.screen().Columns()) + "x" + std::to_string(c.screen().Rows()));
  };
  EXPECT_EQ(c.ReadKeyCode(before_wait), 'a');
  EXPECT_EQ(c.ReadKeyCode(before_wait), 'b');  // the resize ended one wait
  EXPECT_EQ(sizes, (std::vector<std::string>{"80x24", "80x24", "120x40"}));
  EXPECT_EQ(backend->presents_, 3);
  // A plain key read shows the screen again after a resize, as it is.
  backend->AddResize(100, 30);
  backend->AddKeys({'c'});
  EXPECT_EQ(c.ReadKeyCode(), 'c');
  EXPECT_EQ(c.screen().Columns(), 120);
  EXPECT_EQ(backend->presents_, 5);
}

TEST(Console, WorkFramesAtMostEveryFiftyMilliseconds) {
  auto* backend = new ScriptedBackend();
  Console c{std::unique_ptr<ConsoleBackend>(backend)};
  int64_t now = 1000;
  c.SetClock([&now] { return now; });
  // (time of the call, frames shown after it)
  struct Step {
    int64_t at;
    int presents;
    const char* why;
  } steps[] = {
      {1000, 1, "the first work frame is shown at once"},
      {1001, 1, "1 ms later: too soon"},
      {1049, 1, "49 ms later: too soon"},
      {1050, 2, "50 ms later: shown"},
      {1050, 2, "the same moment again: no"},
      {1200, 3, "after a pause: shown at once"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    now = s.at;
    c.PresentWhileWorking();
    EXPECT_EQ(backend->presents_, s.presents);
  }
  // A frame for a key read counts as well: the next work frame waits.
  now = 1300;
  c.Present();
  now = 1320;
  c.PresentWhileWorking();
  EXPECT_EQ(backend->presents_, 4);
  now = 1350;
  c.PresentWhileWorking();
  EXPECT_EQ(backend->presents_, 5);
}

}  // namespace
}  // namespace velk
