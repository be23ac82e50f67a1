// Keys, mouse and sound.
//
// Every key read goes through the console's one key queue: ReadKeyCode
// gives 1..255 for a character (CP437) and 256 + scan code for a key
// without one (platform/keys.h).  The mouse is no pointing device here: its
// movement becomes cursor keys and its buttons Enter (left), Esc (right)
// and Tab (middle), put into the same queue, so every screen works with
// the mouse without knowing of it.
//
// The mouse rules themselves (platform/mouse_rules.h) are shared with the
// terminal's key decoder, which applies them to the terminal's mouse
// reports; MouseEvent applies them to one driver event and puts the keys
// into the queue with QueueKey.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "terminal/console.h"
#include "terminal/mouse_rules.h"
#include "platform/program_end.h"

namespace velk {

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
};

}  // namespace velk
