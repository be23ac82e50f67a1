// Keys, the mouse turned into keys, and the beep.
#include "ui/keyboard.h"

#include "platform/keys.h"

namespace velk {

namespace {

// Keystrokes the mouse queues: the cursor block's arrows (character 224),
// Enter, Esc and Tab.
constexpr Keystroke kMouseRight{77, 224};
constexpr Keystroke kMouseLeft{75, 224};
constexpr Keystroke kMouseDown{80, 224};
constexpr Keystroke kMouseUp{72, 224};
constexpr Keystroke kMouseEnter{28, 13};
constexpr Keystroke kMouseEsc{1, 27};
constexpr Keystroke kMouseTab{15, 9};

void Add(MouseStep& step, Keystroke k) {
  if (step.count < static_cast<int>(step.keys.size())) step.keys[static_cast<size_t>(step.count++)] = k;
}

}  // namespace

MouseStep MouseRules(MouseButtonsDown& down, int x, int y, int buttons) {
  MouseStep step;
  bool moved = false;
  if (x > 150) {
    Add(step, kMouseRight);
    moved = true;
  }
  if (x < 50) {
    Add(step, kMouseLeft);
    moved = true;
  }
  if (y > 104) {
    Add(step, kMouseDown);
    moved = true;
  }
  if (y < 96) {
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

Keyboard::Keyboard(Console& console, const Settings& settings)
    : console_(console), settings_(settings) {}

int Keyboard::ReadKeyCode() { return console_.ReadKeyCode(); }

bool Keyboard::KeyPressed() { return console_.KeyPressed(); }

void Keyboard::Beep() {
  if (settings_.BeepOn) console_.Bell();
}

void Keyboard::QueueKey(uint8_t scan, uint8_t ch) { console_.QueueKey(scan, ch); }

void Keyboard::OpenMouse(EndHandlers* ends) {
  if (!console_.backend().MouseAvailable()) {
    console_.screen().WriteLn("kein Maustreiber");
    if (console_.Headless()) console_.ErrorLine("kein Maustreiber");
    EndProgram(kExitNoMouse);
  }
  console_.backend().SetMouse(true);
  mouse_open_ = true;
  CentreMouse();
  down_ = MouseButtonsDown{};
  have_cell_ = false;
  if (ends != nullptr) ends->Install([this](const ProgramEnd&) { CloseMouse(); });
}

void Keyboard::CloseMouse() {
  if (!mouse_open_) return;
  console_.backend().SetMouse(false);
  mouse_open_ = false;
}

void Keyboard::CentreMouse() {
  mouse_x_ = kMouseCentreX;
  mouse_y_ = kMouseCentreY;
}

void Keyboard::MouseEvent(int x, int y, int buttons) {
  mouse_x_ = x;
  mouse_y_ = y;
  MouseStep step = MouseRules(down_, x, y, buttons);
  for (int i = 0; i < step.count; ++i) {
    const Keystroke& k = step.keys[static_cast<size_t>(i)];
    QueueKey(k.scan, k.ch);
  }
  if (step.centre) CentreMouse();
}

void Keyboard::TerminalMouseEvent(int column, int row, int buttons) {
  if (!mouse_open_) return;
  int x = mouse_x_;
  int y = mouse_y_;
  if (have_cell_) {
    x += (column - last_column_) * kMouseUnitsPerColumn;
    y += (row - last_row_) * kMouseUnitsPerRow;
  }
  have_cell_ = true;
  last_column_ = column;
  last_row_ = row;
  MouseEvent(x, y, buttons);
}

void Keyboard::MouseWheel(int steps) {
  if (!mouse_open_) return;
  for (; steps < 0; ++steps) QueueKey(kMouseUp.scan, kMouseUp.ch);
  for (; steps > 0; --steps) QueueKey(kMouseDown.scan, kMouseDown.ch);
}

}  // namespace velk
