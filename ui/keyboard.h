// Keys, mouse and sound.
//
// Every key read goes through the console's one key queue: ReadKeyCode
// gives 1..255 for a character (CP437) and 256 + scan code for a key
// without one (platform/keys.h).  The mouse is no pointing device here: its
// movement becomes cursor keys and its buttons Enter (left), Esc (right)
// and Tab (middle), put into the same queue, so every screen works with
// the mouse without knowing of it.
//
// The mouse rules are stated in driver units around a reference point
// (100, 100), to which the pointer is set back after each movement key:
// more than 50 units sideways or more than 4 up or down give a cursor key;
// a button gives one key per press, and a press that comes with a movement
// gives nothing until a later event finds the button still down.  The
// terminal reports cell positions; TerminalMouseEvent turns cell travel
// into driver units (kMouseUnitsPerColumn, kMouseUnitsPerRow) and feeds the
// same rules.
#pragma once

#include <array>
#include <cstdint>

#include "app/settings.h"
#include "platform/console.h"
#include "platform/program_end.h"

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
inline constexpr int kMouseUnitsPerColumn = 8;
inline constexpr int kMouseUnitsPerRow = 8;

/// The three "button's press was turned into a key" flags.
struct MouseButtonsDown {
  bool left = false;
  bool right = false;
  bool middle = false;
  friend bool operator==(const MouseButtonsDown&, const MouseButtonsDown&) = default;
};

/// A keystroke for the key queue.
struct Keystroke {
  uint8_t scan = 0;
  uint8_t ch = 0;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

/// What one mouse event asks for: keystrokes in order, and whether the
/// pointer goes back to the reference point.
struct MouseStep {
  std::array<Keystroke, 4> keys{};
  int count = 0;
  bool centre = false;
};

/// The mouse rules for one event at driver position (x, y) with the given
/// button bits; updates the down flags.  Pure.
MouseStep MouseRules(MouseButtonsDown& down, int x, int y, int buttons);

class Keyboard {
 public:
  Keyboard(Console& console, const Settings& settings);

  /// Waits for one key and returns its key code.
  int ReadKeyCode();
  /// Whether a key is waiting.
  bool KeyPressed();
  /// The short beep (the terminal bell), when BeepOn.
  void Beep();
  /// Puts a keystroke (scan code, character code) into the key queue.
  void QueueKey(uint8_t scan, uint8_t ch);

  /// Switches the mouse on (start-up, only when UseMouse).  Without a
  /// mouse writes "kein Maustreiber" at the cursor and ends the program
  /// with exit code 15.  With `ends`, installs CloseMouse as end handler.
  void OpenMouse(EndHandlers* ends = nullptr);
  /// Switches mouse reporting off (the end handler).
  void CloseMouse();
  bool MouseOpen() const { return mouse_open_; }
  /// Sets the pointer back to the reference point.
  void CentreMouse();
  /// One driver event: pointer at (x, y) in driver units, button bits.
  void MouseEvent(int x, int y, int buttons);
  /// One terminal mouse report: pointer on cell (column, row), 0-based,
  /// button bits as above.  Cell travel since the last report moves the
  /// pointer; the first report only places it.
  void TerminalMouseEvent(int column, int row, int buttons);
  /// A wheel turn: negative up, positive down; one Up/Down key per step.
  void MouseWheel(int steps);

  int MouseX() const { return mouse_x_; }
  int MouseY() const { return mouse_y_; }
  const MouseButtonsDown& ButtonsDown() const { return down_; }
  Console& console() { return console_; }

 private:
  Console& console_;
  const Settings& settings_;
  bool mouse_open_ = false;
  MouseButtonsDown down_;
  int mouse_x_ = kMouseCentreX;
  int mouse_y_ = kMouseCentreY;
  bool have_cell_ = false;
  int last_column_ = 0;
  int last_row_ = 0;
};

}  // namespace velk
