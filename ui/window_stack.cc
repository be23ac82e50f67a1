// The window stack: saved screens, frames and shadows.
#include "ui/window_stack.h"

#include <algorithm>

namespace velk {

WindowStack::WindowStack(Console& console, HeapAccount& heap)
    : console_(console), screen_(console.screen()), heap_(heap) {
  ReadScreenGeometry();
}

WindowStack::~WindowStack() {
  // Records still open give their heap back; the screen stays as it is.
  for (const WindowRecord& r : stack_) heap_.Give(RecordCost(r));
}

void WindowStack::Start(EndHandlers& ends) {
  ends.Install([this](const ProgramEnd&) { CloseAllWindows(); });
  ReadScreenGeometry();
}

void WindowStack::ReadScreenGeometry() {
  screen_max_x_ = static_cast<int16_t>(screen_.WindowRight());
  screen_max_y_ = static_cast<int16_t>(screen_.WindowBottom());
  screen_bytes_ = (screen_max_x_ + 1) * ((screen_max_y_ + 1) * 2);
}

int64_t WindowStack::RecordCost(const WindowRecord& r) const {
  return kWindowRecordBytes + r.saved_size;
}

void WindowStack::OpenWindow(int x1, int y1, int x2, int y2) {
  WindowRecord r;
  r.mode = static_cast<int16_t>(screen_.Mode());
  r.attribute = screen_.TextAttr();
  r.cursor_column = static_cast<int16_t>(screen_.WhereX());
  r.cursor_row = static_cast<int16_t>(screen_.WhereY());
  r.window_left = static_cast<uint8_t>(screen_.WindowLeft());
  r.window_top = static_cast<uint8_t>(screen_.WindowTop());
  r.screen_right = static_cast<uint8_t>(screen_max_x_);
  r.screen_bottom = static_cast<uint8_t>(screen_max_y_);
  r.saved_size = screen_bytes_;
  if (!heap_.Take(RecordCost(r))) RunTimeError(dos::kHeapOverflow);
  // The copy covers ScreenBytes from the first cell; a geometry larger than
  // the cell buffer (not read again after a mode change) copies what exists.
  const std::vector<Cell>& cells = screen_.Cells();
  size_t n = std::min(cells.size(), static_cast<size_t>(std::max(0, screen_bytes_ / 2)));
  r.saved_screen.assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(n));
  stack_.push_back(std::move(r));
  screen_.SetWindow(x1, y1, x2, y2);
}

void WindowStack::CloseWindow() {
  if (stack_.empty()) return;
  WindowRecord r = std::move(stack_.back());
  stack_.pop_back();
  if (r.mode != screen_.Mode()) {
    // Through the console, so that the terminal shows the mode's rows; the
    // window is then the whole screen again and the geometry follows it.
    console_.SetTextMode(r.mode);
    ReadScreenGeometry();
  }
  screen_.SetTextAttr(r.attribute);
  const int columns = r.screen_right + 1;
  const int rows = r.screen_bottom + 1;
  if (columns == screen_.Columns() && rows == screen_.Rows()) {
    screen_.SetWindow(r.window_left + 1, r.window_top + 1, columns, rows);
    screen_.GotoXY(r.cursor_column, r.cursor_row);
    std::vector<Cell>& cells = screen_.Cells();
    size_t n = std::min(cells.size(), r.saved_screen.size());
    std::copy_n(r.saved_screen.begin(), n, cells.begin());
  } else {
    // The screen took the terminal's new size while the window was open:
    // what was saved comes back where it still fits, the rest of the
    // screen is cleared, and the window reaches to the screen's corner.
    // The full-screen page below draws itself anew for the size.
    std::vector<Cell> old = std::move(r.saved_screen);
    screen_.SetWindow(1, 1, screen_.Columns(), screen_.Rows());
    screen_.ClrScr();
    for (int row = 0; row < std::min(rows, screen_.Rows()); ++row) {
      for (int col = 0; col < std::min(columns, screen_.Columns()); ++col) {
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(col);
        if (i < old.size()) screen_.At(col, row) = old[i];
      }
    }
    screen_.SetWindow(std::min(r.window_left + 1, screen_.Columns()), std::min(r.window_top + 1, screen_.Rows()),
                      screen_.Columns(), screen_.Rows());
    screen_.GotoXY(r.cursor_column, r.cursor_row);
    ReadScreenGeometry();
  }
  heap_.Give(RecordCost(r));
}

void WindowStack::DrawFrame() {
  Screen& s = screen_;
  const int w = s.WindowWidth();
  const int h = s.WindowHeight();
  const uint8_t a = s.TextAttr();
  s.GotoXY(1, 1);
  s.Write(201);
  for (int i = 0; i < w - 2; ++i) s.Write(205);
  s.GotoXY(w, 1);
  s.Write(187);
  s.GotoXY(1, h);
  s.Write(200);
  for (int i = 0; i < w - 2; ++i) s.Write(205);
  // The last cell of the window is set directly: writing it as text would
  // scroll the window up by one row.
  s.Put(s.WindowRight(), s.WindowBottom(), 188, a);
  for (int r = 2; r <= h - 1; ++r) {
    s.GotoXY(1, r);
    s.Write(186);
    s.GotoXY(w, r);
    s.Write(186);
  }
  // The shadow: attribute 8 one cell below and right, characters kept.
  const int left = s.WindowLeft(), top = s.WindowTop();
  const int right = s.WindowRight(), bottom = s.WindowBottom();
  auto shade = [&s](int col, int row) {
    if (s.InBounds(col, row)) s.At(col, row).attr = 8;
  };
  for (int c = left + 1; c <= right + 1; ++c) shade(c, bottom + 1);
  for (int r = top + 1; r <= bottom + 1; ++r) shade(right + 1, r);
}

void WindowStack::CloseAllWindows() {
  while (!stack_.empty()) CloseWindow();
}

}  // namespace velk
