// The mouse's rules: how a pointer position and the buttons held become
// keystrokes.  Positions are driver units around a reference point
// (kMouseCentreX, kMouseCentreY) to which the pointer is set back after
// each movement key; a terminal reports cells, and a caller turns cell
// travel into units (kMouseUnitsPerCell) before asking the rules.
//
// The rules, tested in this order in every event: more than 50 units to
// the right gives Right, to the left Left; more than 4 units down gives
// Down, up Up (so one event can give a sideways and an up/down key).  A
// button gives one key per press (left Enter, right Esc, middle Tab) and
// none while held; a press that comes in the same event as a movement key
// gives nothing until a later event finds the button still held.
#pragma once

#include <array>
#include <cstdint>

#include "terminal/keys.h"

namespace velk {

// Button bits as the driver reports them.
inline constexpr int kMouseLeftButton = 1;
inline constexpr int kMouseRightButton = 2;
inline constexpr int kMouseMiddleButton = 4;

/// The reference point the pointer is set back to.
inline constexpr int kMouseCentreX = 100;
inline constexpr int kMouseCentreY = 100;

/// Driver units per terminal cell of pointer travel (8 pixels of a text
/// cell): seven columns give one Left/Right key (56 units), one row gives
/// one Up/Down key (8 units).
inline constexpr int kMouseUnitsPerCell = 8;

/// The three "button's press was turned into a key" flags.
struct MouseButtonsDown {
  bool left = false;
  bool right = false;
  bool middle = false;
  friend bool operator==(const MouseButtonsDown&, const MouseButtonsDown&) = default;
};

/// A keystroke for the key queue: scan code and character code.
struct Keystroke {
  uint8_t scan = 0;
  uint8_t ch = 0;
  /// The key code a key read gives for it.
  constexpr int Code() const { return key::FromScanAndChar(scan, ch); }
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

/// What one mouse event asks for: keystrokes in order, and whether the
/// pointer goes back to the reference point (a movement key was given).
struct MouseStep {
  std::array<Keystroke, 4> keys{};
  int count = 0;
  bool centre = false;
};

/// The rules for one event at driver position (x, y) with the given button
/// bits; updates the down flags.  Pure.
MouseStep MouseRules(MouseButtonsDown& down, int x, int y, int buttons);

}  // namespace velk
