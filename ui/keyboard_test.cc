#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include "terminal/keys.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::TestConsole;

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

TEST_F(KeyboardTest, OpenAndCloseMouse) {
  Keyboard k(*tc.console, settings);
  EndHandlers ends;
  k.OpenMouse(&ends);
  EXPECT_TRUE(k.MouseOpen());
  EXPECT_EQ(ends.size(), 1u);
  ends.RunAll(ProgramEnd{});
  EXPECT_FALSE(k.MouseOpen());
  EXPECT_EQ(tc.backend->mouse_calls, (std::vector<bool>{true, false}));
}

TEST_F(KeyboardTest, NoMouseEndsWithCode15) {
  tc.backend->mouse_available = false;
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
  EXPECT_TRUE(tc.backend->mouse_calls.empty());
}

}  // namespace
}  // namespace velk
