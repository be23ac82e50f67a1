// Message boxes: a one-line framed box near the middle of the screen in the
// error colours, with a beep, that waits for a key and goes away again.
//
// Placement on a screen of ScreenMaxX/ScreenMaxY: the text is cut to 77
// characters (n of them); the box is n + 4 cells wide and 3 rows high, its
// top row ScreenMaxY div 2 - 2 and its left column (ScreenMaxX - n) div 2 - 3
// (1-based).  Texts too long for that rule (more than 71 characters on 80
// columns) are moved right to column 1; a box wider than the screen takes
// the whole width, and the blank cells between frame and text give way
// first, then the text is cut to what the inside of the frame holds.  So on
// 80 columns all 77 characters stay visible.
//
// No box waits with /QUIT or without a terminal; without a terminal every
// box's text also goes to standard error as one line.
#pragma once

#include <string_view>

#include "config/settings.h"
#include "platform/reporter.h"
#include "terminal/console.h"
#include "ui/keyboard.h"
#include "ui/window_stack.h"

namespace velk {

/// Where a box of text length n (already cut) goes, 1-based: its window
/// corners and the window cell at which the text starts, and how many of
/// the text's characters are shown.
struct MessagePlacement {
  int left = 0, top = 0, right = 0, bottom = 0;
  int text_column = 3;  // window cell column of the first character
  int shown = 0;        // characters shown
};
MessagePlacement PlaceMessage(int screen_max_x, int screen_max_y, int n);

class MessageBoxes {
 public:
  MessageBoxes(Console& console, WindowStack& windows, Keyboard& keyboard,
               const Settings& settings, const ColorScheme& colors);

  /// Shows the box, beeps, waits for one key (not with /QUIT, not without
  /// a terminal) and removes the box; the screen is as before.
  void ShowMessage(std::string_view text);
  /// ShowMessage, then ends the program: throws ProgramEnd (kind kFatal,
  /// exit code 1, the text) through FatalEnd.  The end handlers restore
  /// the screen.
  [[noreturn]] void FatalMessage(std::string_view text);

 private:
  Console& console_;
  WindowStack& windows_;
  Keyboard& keyboard_;
  const Settings& settings_;
  const ColorScheme& colors_;
};

}  // namespace velk
