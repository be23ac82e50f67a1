// Keys, the mouse events turned into keys, and the beep.
#include "ui/keyboard.h"

namespace velk {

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

}  // namespace velk
