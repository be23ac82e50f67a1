// The cell buffer and the text-output rules of a DOS screen library.
#include "terminal/screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace velk {

MonoStyles PlainMonoStyles() {
  MonoStyles styles{};
  for (int a = 0; a < 256; ++a) {
    const int background = (a >> 4) & 15;
    styles[static_cast<size_t>(a)].reverse = background == 7 || background == 15;
  }
  return styles;
}

Screen::Screen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)),
      wx2_(columns - 1), wy2_(rows - 1) {}

void Screen::SetTextMode(int mode, int columns, int rows) {
  mode_ = mode;
  columns_ = std::max(1, columns);
  rows_ = std::max(1, rows);
  cells_.assign(static_cast<size_t>(columns_ * rows_), Cell{' ', attr_});
  wx1_ = 0;
  wy1_ = 0;
  wx2_ = columns_ - 1;
  wy2_ = rows_ - 1;
  cx_ = 0;
  cy_ = 0;
  moves_.clear();
}

void Screen::Put(int col, int row, uint8_t ch, uint8_t attr) {
  if (!InBounds(col, row)) return;
  Cell& c = At(col, row);
  c.ch = ch;
  c.attr = attr;
}

void Screen::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || x1 > x2 || x2 > columns_ || y1 < 1 || y1 > y2 || y2 > rows_) return;
  wx1_ = x1 - 1;
  wy1_ = y1 - 1;
  wx2_ = x2 - 1;
  wy2_ = y2 - 1;
  cx_ = 0;
  cy_ = 0;
}

void Screen::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  cx_ = x - 1;
  cy_ = y - 1;
}

void Screen::ScrollWindowUp(int from_row) {
  // Rows from_row+1 .. bottom of the window move up by one; the last row
  // is cleared in the current attribute.
  // Each row's piece is one run of cells: copied at once.
  const int width = wx2_ - wx1_ + 1;
  for (int r = wy1_ + from_row; r < wy2_; ++r) {
    const Cell* below = &At(wx1_, r + 1);
    std::copy(below, below + width, &At(wx1_, r));
  }
  std::fill_n(&At(wx1_, wy2_), width, Cell{' ', attr_});
  if (wy1_ + from_row < wy2_) NoteMove(RowMove{wy1_ + from_row, wy2_, wx1_, wx2_, true});
}

void Screen::ScrollWindowDown(int from_row) {
  for (int r = wy2_; r > wy1_ + from_row; --r) {
    for (int c = wx1_; c <= wx2_; ++c) At(c, r) = At(c, r - 1);
  }
  for (int c = wx1_; c <= wx2_; ++c) At(c, wy1_ + from_row) = Cell{' ', attr_};
  if (wy1_ + from_row < wy2_) NoteMove(RowMove{wy1_ + from_row, wy2_, wx1_, wx2_, false});
}

void Screen::NoteMove(const RowMove& move) {
  // The renderer repaints whatever rows differ from the last frame, so the
  // moves it is told are a saving, never needed: the older ones go.
  if (moves_.size() >= kMaxRowMoves) moves_.clear();
  moves_.push_back(move);
}

void Screen::NewLine() {
  if (cy_ + 1 < WindowHeight()) {
    ++cy_;
  } else {
    ScrollWindowUp(0);
  }
}

void Screen::Write(uint8_t c) {
  switch (c) {
    case 13:
      cx_ = 0;
      return;
    case 10:
      NewLine();
      return;
    case 7:
      ++bells_;
      return;
    case 8:
      if (cx_ > 0) --cx_;
      return;
    default:
      break;
  }
  At(wx1_ + cx_, wy1_ + cy_) = Cell{c, attr_};
  if (cx_ + 1 < WindowWidth()) {
    ++cx_;
  } else {
    cx_ = 0;
    NewLine();
  }
}

void Screen::Write(std::string_view s) {
  const int width = WindowWidth();
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c == 13 || c == 10 || c == 7 || c == 8) {
      Write(c);
      ++i;
      continue;
    }
    // The glyphs up to the next control character or the row's end go
    // into the row at once; a full row moves the cursor on as Write does.
    Cell* row = &At(wx1_, wy1_ + cy_);
    for (; i < s.size() && cx_ < width; ++i) {
      const auto g = static_cast<uint8_t>(s[i]);
      if (g == 13 || g == 10 || g == 7 || g == 8) break;
      row[cx_++] = Cell{g, attr_};
    }
    if (cx_ >= width) {
      cx_ = 0;
      NewLine();
    }
  }
}

void Screen::WriteLn(std::string_view s) {
  Write(s);
  Write(13);
  Write(10);
}

void Screen::ClrScr() {
  for (int r = wy1_; r <= wy2_; ++r)
    for (int c = wx1_; c <= wx2_; ++c) At(c, r) = Cell{' ', attr_};
  cx_ = 0;
  cy_ = 0;
}

void Screen::ClrEol() {
  int r = wy1_ + cy_;
  for (int c = wx1_ + cx_; c <= wx2_; ++c) At(c, r) = Cell{' ', attr_};
}

void Screen::InsLine() { ScrollWindowDown(cy_); }

void Screen::DelLine() { ScrollWindowUp(cy_); }

int Screen::TakeBells() {
  int n = bells_;
  bells_ = 0;
  return n;
}

std::vector<RowMove> Screen::TakeRowMoves() {
  std::vector<RowMove> out;
  out.swap(moves_);
  return out;
}

std::string DumpText(const Screen& s, int left, int top, int right, int bottom) {
  std::string out;
  std::string row;
  for (int r = top; r <= bottom; ++r) {
    row.clear();
    for (int c = left; c <= right; ++c) {
      row.push_back(s.InBounds(c, r) ? static_cast<char>(s.At(c, r).ch) : ' ');
    }
    if (r != top) out.push_back('\n');
    out += Cp437ToUtf8(row);
  }
  return out;
}

std::string DumpAttrs(const Screen& s, int left, int top, int right, int bottom) {
  std::string out;
  char buf[3];
  for (int r = top; r <= bottom; ++r) {
    if (r != top) out.push_back('\n');
    for (int c = left; c <= right; ++c) {
      std::snprintf(buf, sizeof buf, "%02X", s.InBounds(c, r) ? s.At(c, r).attr : 0);
      out += buf;
    }
  }
  return out;
}

std::string RowText(const Screen& s, int row) { return DumpText(s, 0, row, s.Columns() - 1, row); }

}  // namespace velk
