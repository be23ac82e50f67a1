// The screen and input kit in one bundle, as every screen of the other
// subsystems uses it: the console and its screen, the settings and colours,
// the heap account, the window stack, keys and mouse, message boxes and
// the progress indicators.  Tests make a fresh one per case.
//
// A dialog is built in one way: OpenDialog (OpenWindow, clear in the
// dialog colour, frame in WindowBorderColor, then TextColor and the text
// window one cell inside the frame), text, CloseDialog; OpenFramedWindow is
// its first half, for windows with a title on the frame line.  Yes/no questions
// are the two-item list "Ja"/"Nein" with the hot keys "JN".
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "config/settings.h"
#include "terminal/console.h"
#include "platform/heap.h"
#include "platform/program_title.h"
#include "terminal/screen.h"
#include "ui/choice_list.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/screen_reporter.h"
#include "ui/window_stack.h"

namespace velk {

/// The screen size a full-screen page was last drawn for.
struct PageSize {
  int columns = 0;
  int rows = 0;
  static PageSize Of(const Screen& s) { return PageSize{s.Columns(), s.Rows()}; }
  friend bool operator==(const PageSize&, const PageSize&) = default;
};

struct UiKit {
  UiKit(Console& console, const Settings& settings, const ColorScheme& colors, HeapAccount& heap);
  UiKit(const UiKit&) = delete;
  UiKit& operator=(const UiKit&) = delete;

  Console& console;
  Screen& screen;
  const Settings& settings;
  const ColorScheme& colors;
  HeapAccount& heap;
  WindowStack windows;
  Keyboard keyboard;
  MessageBoxes boxes;
  Progress progress;
  /// The message boxes as a Reporter, for models without a screen.
  ScreenReporter reporter;

  int ReadKeyCode() { return keyboard.ReadKeyCode(); }
  /// Reads a command key of a full-screen page (board menu, message list,
  /// lister).  Before each wait, with RESOLOUTION "AUTO" the screen takes
  /// the terminal's size (a resize during the wait comes back here), and
  /// whenever the screen's size is not `drawn`, `redraw` draws the whole
  /// page for it and `drawn` records the size: after a resize, and after a
  /// window opened at another size has closed over the page.
  int ReadPageKey(PageSize& drawn, const std::function<void()>& redraw);
  void Beep() { keyboard.Beep(); }
  void ShowMessage(std::string_view text) { boxes.ShowMessage(text); }
  [[noreturn]] void FatalMessage(std::string_view text) { boxes.FatalMessage(text); }
  /// The notice for a name VELK writes nothing through: a symbolic link, a
  /// directory, a pipe or a device stands where a file of its own should
  /// go (dos_path names it).
  void ShowNotAFile(std::string_view dos_path);

  void DrawChoiceList(const ChoiceGrid& grid) { velk::DrawChoiceList(screen, colors, grid); }
  int ChoiceList(const ChoiceGrid& grid) { return velk::ChoiceList(screen, keyboard, colors, grid); }
  /// Draws the list and runs it: 0 for Esc, else the item chosen.
  int Choose(const ChoiceGrid& grid) {
    DrawChoiceList(grid);
    return ChoiceList(grid);
  }

  /// A framed window over 1-based corners: OpenWindow, clear in `fill`,
  /// DrawFrame in WindowBorderColor, text attribute TextColor.  The text
  /// window stays the whole box, so a title can go on the frame line.
  void OpenFramedWindow(int x1, int y1, int x2, int y2, uint8_t fill);
  /// The same, cleared in TextColor.
  void OpenFramedWindow(int x1, int y1, int x2, int y2) { OpenFramedWindow(x1, y1, x2, y2, colors.TextColor); }
  /// The standard dialog over 1-based corners: OpenFramedWindow, then the
  /// text window one cell inside the frame (when the box is at least
  /// 3 x 3).
  void OpenDialog(int x1, int y1, int x2, int y2, uint8_t fill);
  /// The same, cleared in TextColor.
  void OpenDialog(int x1, int y1, int x2, int y2) { OpenDialog(x1, y1, x2, y2, colors.TextColor); }
  /// Ends a dialog: CloseWindow.
  void CloseDialog() { windows.CloseWindow(); }
  /// Ends a window that changed while VELK worked (filing, splitting, code
  /// extraction): its last state reaches the terminal once, then
  /// CloseWindow.
  void CloseWorkWindow() {
    console.Present();
    windows.CloseWindow();
  }

  /// A yes/no question at (x, y) of the current text window, in the
  /// current text attribute: "Ja" and "Nein" side by side (width 4, gap 1),
  /// hot keys "JN".  Returns 1 for Ja, 2 for Nein, 0 for Esc.
  int YesNoChoice(int x, int y);
};

/// How the colour scheme's attributes show on a terminal without colours:
/// marks, selection bars and status lines in reverse video (a selection
/// bar also bold, over a marked line also underlined), error and fragment
/// texts bold, text and frames plain; an attribute the scheme gives two
/// roles takes the first of these.  Others as PlainMonoStyles.
MonoStyles MonoStylesFor(const ColorScheme& colors);

/// The yes/no grid at (x, y): two columns, one row, width 4, gap 1.
ChoiceGrid YesNoGrid(int x, int y);

}  // namespace velk
