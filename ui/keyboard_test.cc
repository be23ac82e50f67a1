#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "ui/ui_test_support.h"

namespace velk {
namespace {

using testing_ui::TestConsole;

std::vector<Keystroke> Keys(const MouseStep& s) {
  return std::vector<Keystroke>(s.keys.begin(), s.keys.begin() + s.count);
}

TEST(MouseRules, Table) {
  const Keystroke R{77, 224}, L{75, 224}, D{80, 224}, U{72, 224};
  const Keystroke Enter{28, 13}, Esc{1, 27}, Tab{15, 9};
  const MouseButtonsDown none{}, left{true, false, false};
  struct Row {
    MouseButtonsDown before;
    int x, y, buttons;
    std::vector<Keystroke> keys;
    bool centre;
    MouseButtonsDown after;
    const char* note;
  } rows[] = {
      {none, 100, 100, 0, {}, false, none, "at the reference point"},
      {none, 151, 100, 0, {R}, true, none, "more than 50 right"},
      {none, 150, 100, 0, {}, false, none, "exactly 50 right is not enough"},
      {none, 49, 100, 0, {L}, true, none, "more than 50 left"},
      {none, 50, 100, 0, {}, false, none, "exactly 50 left"},
      {none, 100, 105, 0, {D}, true, none, "5 down"},
      {none, 100, 104, 0, {}, false, none, "4 down"},
      {none, 100, 95, 0, {U}, true, none, "5 up"},
      {none, 100, 96, 0, {}, false, none, "4 up"},
      {none, 105, 100, 0, {}, false, none, "5 sideways gives nothing"},
      {none, 151, 95, 0, {R, U}, true, none, "one event, two keys"},
      {none, 100, 100, 1, {Enter}, false, left, "left press"},
      {left, 100, 100, 1, {}, false, left, "left held"},
      {left, 100, 100, 0, {}, false, none, "left released"},
      {none, 100, 100, 2, {Esc}, false, {false, true, false}, "right press"},
      {none, 100, 100, 4, {Tab}, false, {false, false, true}, "middle press"},
      {none, 100, 100, 7, {Enter, Esc, Tab}, false, {true, true, true}, "all three"},
      {none, 151, 100, 1, {R}, true, none, "press with a movement waits"},
      {left, 49, 100, 0, {L}, true, none, "release with a movement clears"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    MouseButtonsDown down = row.before;
    MouseStep step = MouseRules(down, row.x, row.y, row.buttons);
    EXPECT_EQ(Keys(step), row.keys);
    EXPECT_EQ(step.centre, row.centre);
    EXPECT_EQ(down, row.after);
  }
}

struct KeyboardTest : ::testing::Test {
  TestConsole tc;
  Settings settings;
  std::vector<int> Drain(Console& c) {
    std::vector<int> out;
    while (c.KeyPressed()) out.push_back(c.ReadKeyCode());
    return out;
  }
};

TEST_F(KeyboardTest, ReadKeyCodeAndQueueKey) {
  TestConsole t({key::kF1, 'a', key::kEnter});
  Keyboard k(*t.console, settings);
  k.QueueKey(72, 224);  // queued keys come first
  k.QueueKey(59, 0);
  EXPECT_EQ(k.ReadKeyCode(), 328);
  EXPECT_EQ(k.ReadKeyCode(), 315);
  EXPECT_EQ(k.ReadKeyCode(), 315);
  EXPECT_EQ(k.ReadKeyCode(), 97);
  EXPECT_EQ(k.ReadKeyCode(), 13);
  EXPECT_EQ(k.ReadKeyCode(), key::kEsc);  // input has ended
}

TEST_F(KeyboardTest, BeepFollowsBeepOn) {
  Keyboard k(*tc.console, settings);
  k.Beep();
  EXPECT_EQ(tc.backend->bells_, 1);
  settings.BeepOn = false;
  k.Beep();
  EXPECT_EQ(tc.backend->bells_, 1);
}

TEST_F(KeyboardTest, SteadyMoveRightGivesOneRightPer51Units) {
  Keyboard k(*tc.console, settings);
  k.OpenMouse();
  for (int i = 0; i < 510; ++i) k.MouseEvent(k.MouseX() + 1, k.MouseY(), 0);
  EXPECT_EQ(Drain(*tc.console), std::vector<int>(10, key::kRight));
}

TEST_F(KeyboardTest, RightClickGivesOneEsc) {
  Keyboard k(*tc.console, settings);
  k.OpenMouse();
  for (int i = 0; i < 5; ++i) k.MouseEvent(100, 100, kMouseRightButton);
  k.MouseEvent(100, 100, 0);
  EXPECT_EQ(Drain(*tc.console), std::vector<int>{key::kEsc});
}

TEST_F(KeyboardTest, PressWithMovementCountsWhenStillHeld) {
  Keyboard k(*tc.console, settings);
  k.OpenMouse();
  k.MouseEvent(100, 106, kMouseLeftButton);
  k.MouseEvent(100, 100, kMouseLeftButton);
  k.MouseEvent(100, 100, kMouseLeftButton);
  EXPECT_EQ(Drain(*tc.console), (std::vector<int>{key::kDown, key::kEnter}));
}

TEST_F(KeyboardTest, TerminalReportsMoveThePointerByCells) {
  Keyboard k(*tc.console, settings);
  k.OpenMouse();
  k.TerminalMouseEvent(40, 12, 0);  // first report only places
  EXPECT_TRUE(Drain(*tc.console).empty());
  k.TerminalMouseEvent(40, 13, 0);  // one row: 8 units
  k.TerminalMouseEvent(46, 13, 0);  // six columns: 48 units, nothing
  EXPECT_EQ(Drain(*tc.console), std::vector<int>{key::kDown});
  k.TerminalMouseEvent(47, 13, 0);  // seventh column: 56 units
  k.TerminalMouseEvent(47, 12, kMouseMiddleButton);  // the press comes with Up
  EXPECT_EQ(Drain(*tc.console), (std::vector<int>{key::kRight, key::kUp}));
  k.TerminalMouseEvent(47, 12, kMouseMiddleButton);  // still held: now Tab
  k.TerminalMouseEvent(47, 12, kMouseMiddleButton);  // held: nothing more
  EXPECT_EQ(Drain(*tc.console), std::vector<int>{key::kTab});
  k.MouseWheel(-2);
  k.MouseWheel(1);
  EXPECT_EQ(Drain(*tc.console), (std::vector<int>{key::kUp, key::kUp, key::kDown}));
}

TEST_F(KeyboardTest, MouseClosedGivesNoKeys) {
  Keyboard k(*tc.console, settings);
  k.TerminalMouseEvent(1, 1, kMouseLeftButton);
  k.MouseWheel(3);
  EXPECT_TRUE(Drain(*tc.console).empty());
}

TEST_F(KeyboardTest, OpenAndCloseMouse) {
  Keyboard k(*tc.console, settings);
  EndHandlers ends;
  k.OpenMouse(&ends);
  EXPECT_TRUE(k.MouseOpen());
  EXPECT_EQ(ends.size(), 1u);
  ends.RunAll(ProgramEnd{});
  EXPECT_FALSE(k.MouseOpen());
  EXPECT_EQ(tc.backend->mouse_calls_, (std::vector<bool>{true, false}));
}

TEST_F(KeyboardTest, NoMouseEndsWithCode15) {
  tc.backend->mouse_available_ = false;
  Keyboard k(*tc.console, settings);
  tc.console->screen().GotoXY(1, 3);
  EndHandlers ends;
  try {
    k.OpenMouse(&ends);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kNormal);
    EXPECT_EQ(end.exit_code, kExitNoMouse);
  }
  EXPECT_EQ(RowText(tc.console->screen(), 2).substr(0, 17), "kein Maustreiber ");
  EXPECT_EQ(ends.size(), 0u);
  EXPECT_TRUE(tc.backend->mouse_calls_.empty());
}

}  // namespace
}  // namespace velk
