// Clipped text in screen cells.
#include "ui/screen_text.h"

namespace velk {

namespace {

// PutInWindow and PutOnFrame: the text's cells from x up to column `last`
// of the window.
void PutInWindowUpTo(Screen& s, int x, int y, std::string_view text, int last) {
  if (y < 1 || y > s.WindowHeight()) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int col = x + static_cast<int>(i);
    if (col < 1) continue;
    if (col > last) break;
    s.Put(s.WindowLeft() + col - 1, s.WindowTop() + y - 1, static_cast<uint8_t>(text[i]), s.TextAttr());
  }
}

}  // namespace

std::string RightAligned(int64_t n, size_t w) {
  std::string s = std::to_string(n);
  if (s.size() < w) s.insert(0, w - s.size(), ' ');
  return s;
}

int PutRow(Screen& s, int col, int row, std::string_view text, uint8_t attr) {
  for (char c : text) {
    if (col >= s.Columns()) break;
    s.Put(col, row, static_cast<uint8_t>(c), attr);
    ++col;
  }
  return col;
}

void ClearRow(Screen& s, int col, int row, uint8_t attr) {
  for (; col < s.Columns(); ++col) s.Put(col, row, ' ', attr);
}

void PutInWindow(Screen& s, int x, int y, std::string_view text) {
  PutInWindowUpTo(s, x, y, text, s.WindowWidth());
}

void PutOnFrame(Screen& s, int x, int y, std::string_view text) {
  PutInWindowUpTo(s, x, y, text, s.WindowWidth() - 1);
}

void WriteClipped(Screen& s, std::string_view text) {
  int room = s.WindowWidth() - s.WhereX();  // keep the last cell
  if (room < 0) room = 0;
  s.Write(text.substr(0, static_cast<size_t>(room)));
}

}  // namespace velk
