#include "terminal/mouse_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace velk {
namespace {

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

TEST(MouseRules, KeystrokesReadAsKeyCodes) {
  // The arrows come with character 224 and read like the keyboard's arrows.
  EXPECT_EQ((Keystroke{77, 224}.Code()), key::kRight);
  EXPECT_EQ((Keystroke{72, 224}.Code()), key::kUp);
  EXPECT_EQ((Keystroke{28, 13}.Code()), key::kEnter);
  EXPECT_EQ((Keystroke{15, 9}.Code()), key::kTab);
}

}  // namespace
}  // namespace velk
