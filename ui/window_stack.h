// The window stack: every pop-up saves the whole screen and the text-output
// state when it opens and puts both back when it closes, newest first.
//
// A window record keeps the text mode, the text attribute, the cursor
// (1-based, relative to the window current at open), the upper-left corner
// of that window, the screen's last column and row, and a copy of every
// cell.  Closing restores the upper-left corner of the saved window but
// extends the window to the lower-right corner of the screen as it was at
// open.  Each copy is counted against the heap account; a heap that cannot
// hold one ends the program with run-time error 203.
//
// DrawFrame draws the one frame style of VELK: a double-line box on the
// outermost cells of the current text window with a shadow (attribute 8)
// one cell right of and below it.
#pragma once

#include <cstdint>
#include <vector>

#include "terminal/console.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "terminal/screen.h"

namespace velk {

/// Heap bytes one window record costs besides its screen copy.
inline constexpr int64_t kWindowRecordBytes = 24;

/// One open window: what OpenWindow found, to be put back by CloseWindow.
struct WindowRecord {
  int16_t mode = kModeColor80;
  uint8_t attribute = 7;
  int16_t cursor_column = 1;  // 1-based, relative to the window then current
  int16_t cursor_row = 1;
  uint8_t window_left = 0;    // 0-based
  uint8_t window_top = 0;
  uint8_t screen_right = 79;  // ScreenMaxX at open
  uint8_t screen_bottom = 24; // ScreenMaxY at open
  std::vector<Cell> saved_screen;  // the whole screen, from its first cell
  int32_t saved_size = 0;          // ScreenBytes at open (2 bytes per cell)
};

class WindowStack {
 public:
  /// Reads the screen geometry at once (the text window is then the whole
  /// screen).
  WindowStack(Console& console, HeapAccount& heap);
  ~WindowStack();
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;

  /// Installs CloseAllWindows as an end handler and reads the geometry
  /// (the module's start).
  void Start(EndHandlers& ends);

  /// ScreenMaxX/ScreenMaxY := the lower-right corner of the current text
  /// window (0-based); ScreenBytes from them.
  void ReadScreenGeometry();
  /// 0-based last screen column (79) and row (24, 49 or 42).
  int16_t ScreenMaxX() const { return screen_max_x_; }
  int16_t ScreenMaxY() const { return screen_max_y_; }
  /// Bytes of one copy of the whole screen (4000 on 80 x 25).
  int32_t ScreenBytes() const { return screen_bytes_; }

  /// Saves screen and text state, then sets the text window (1-based,
  /// inclusive).  Invalid corners leave the window as it is; the record is
  /// pushed and the screen saved all the same.
  void OpenWindow(int x1, int y1, int x2, int y2);
  /// Pops the newest record and restores everything it holds (the text
  /// mode first, when it differs).  When the screen took another size
  /// meanwhile (RESOLOUTION "AUTO"), the saved cells come back where they
  /// fit, the rest is cleared, and the window is the whole screen from the
  /// saved upper-left corner.  Without an open window: nothing.
  void CloseWindow();
  /// Frame and shadow of the current text window in the current attribute;
  /// the window is not changed.
  void DrawFrame();
  /// Closes every open window, newest first (the end handler).
  void CloseAllWindows();

  /// Number of open windows.
  size_t Depth() const { return stack_.size(); }
  const std::vector<WindowRecord>& Records() const { return stack_; }

 private:
  int64_t RecordCost(const WindowRecord& r) const;

  Console& console_;
  Screen& screen_;
  HeapAccount& heap_;
  int16_t screen_max_x_ = 79;
  int16_t screen_max_y_ = 24;
  int32_t screen_bytes_ = 4000;
  std::vector<WindowRecord> stack_;  // back() is the newest window
};

}  // namespace velk
