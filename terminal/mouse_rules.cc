// Pointer position and buttons as keystrokes.
#include "terminal/mouse_rules.h"

#include <cstddef>

namespace velk {

namespace {

// Keystrokes the mouse gives: the cursor block's arrows (character 224),
// Enter, Esc and Tab.
constexpr Keystroke kMouseRight{77, 224};
constexpr Keystroke kMouseLeft{75, 224};
constexpr Keystroke kMouseDown{80, 224};
constexpr Keystroke kMouseUp{72, 224};
constexpr Keystroke kMouseEnter{28, 13};
constexpr Keystroke kMouseEsc{1, 27};
constexpr Keystroke kMouseTab{15, 9};

void Add(MouseStep& step, Keystroke k) {
  if (step.count < static_cast<int>(step.keys.size())) step.keys[static_cast<std::size_t>(step.count++)] = k;
}

}  // namespace

MouseStep MouseRules(MouseButtonsDown& down, int x, int y, int buttons) {
  MouseStep step;
  bool moved = false;
  if (x > kMouseCentreX + 50) {
    Add(step, kMouseRight);
    moved = true;
  }
  if (x < kMouseCentreX - 50) {
    Add(step, kMouseLeft);
    moved = true;
  }
  if (y > kMouseCentreY + 4) {
    Add(step, kMouseDown);
    moved = true;
  }
  if (y < kMouseCentreY - 4) {
    Add(step, kMouseUp);
    moved = true;
  }
  step.centre = moved;
  const bool left = (buttons & kMouseLeftButton) != 0;
  const bool right = (buttons & kMouseRightButton) != 0;
  const bool middle = (buttons & kMouseMiddleButton) != 0;
  if (!left) down.left = false;
  if (!right) down.right = false;
  if (!middle) down.middle = false;
  if (moved) return step;
  if (left && !down.left) {
    Add(step, kMouseEnter);
    down.left = true;
  }
  if (right && !down.right) {
    Add(step, kMouseEsc);
    down.right = true;
  }
  if (middle && !down.middle) {
    Add(step, kMouseTab);
    down.middle = true;
  }
  return step;
}

}  // namespace velk
