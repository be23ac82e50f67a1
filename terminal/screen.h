// The text screen: a cell buffer of CP437 codes and attributes plus the
// text-output state of a DOS screen library (text mode, attribute, text
// window, cursor).  It is pure data and never does I/O; a renderer shows it
// on a terminal (see console.h).
//
// Coordinates: the text window and the cursor are 1-based, the cursor
// relative to the window's upper-left cell; direct cell access (At) is
// 0-based absolute (column, row).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/text_modes.h"

namespace velk {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// How an attribute shows on a terminal without colours.
struct MonoStyle {
  bool reverse = false;
  bool bold = false;
  bool underline = false;
  friend bool operator==(const MonoStyle&, const MonoStyle&) = default;
};
/// A style for each of the 256 attributes.
using MonoStyles = std::array<MonoStyle, 256>;
/// The styles when nothing says what the attributes mean: reverse video on
/// a light grey or white background, plain otherwise.
MonoStyles PlainMonoStyles();


/// A region of whole screen rows that moved by one row: the renderer may
/// use the terminal's scroll region to move them instead of repainting.
struct RowMove {
  int top = 0;      // 0-based first row of the region
  int bottom = 0;   // 0-based last row of the region
  int left = 0;     // 0-based first column of the region
  int right = 0;    // 0-based last column of the region
  bool up = true;   // true: rows moved up (the bottom row is new)
};

/// Row moves kept between two frames: beyond a screenful, repainting the
/// rows that differ is as good, so older moves are let go (a screen that
/// is never shown, headless, keeps no more than this).
inline constexpr size_t kMaxRowMoves = 128;

class Screen {
 public:
  Screen(int columns = 80, int rows = 25);

  /// Sets a text mode with the given number of rows (and columns): the
  /// whole screen becomes the window, cleared in the current attribute,
  /// cursor (1, 1).
  void SetTextMode(int mode, int rows) { SetTextMode(mode, columns_, rows); }
  void SetTextMode(int mode, int columns, int rows);
  int Mode() const { return mode_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // Direct access, 0-based absolute.  Out-of-range access is the caller's
  // fault; InBounds tells.
  bool InBounds(int col, int row) const {
    return col >= 0 && row >= 0 && col < columns_ && row < rows_;
  }
  Cell& At(int col, int row) { return cells_[static_cast<size_t>(row * columns_ + col)]; }
  const Cell& At(int col, int row) const { return cells_[static_cast<size_t>(row * columns_ + col)]; }
  std::vector<Cell>& Cells() { return cells_; }
  const std::vector<Cell>& Cells() const { return cells_; }
  /// Puts one cell if it lies on the screen; ignored otherwise.
  void Put(int col, int row, uint8_t ch, uint8_t attr);

  uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(uint8_t a) { attr_ = a; }

  /// Sets the text window (1-based, inclusive).  Takes effect only when
  /// 1 <= x1 <= x2 <= columns and 1 <= y1 <= y2 <= rows; then the cursor
  /// goes to the window's (1, 1).  Otherwise nothing changes.
  void SetWindow(int x1, int y1, int x2, int y2);
  // 0-based absolute corners of the current window.
  int WindowLeft() const { return wx1_; }
  int WindowTop() const { return wy1_; }
  int WindowRight() const { return wx2_; }
  int WindowBottom() const { return wy2_; }
  int WindowWidth() const { return wx2_ - wx1_ + 1; }
  int WindowHeight() const { return wy2_ - wy1_ + 1; }

  /// Cursor, 1-based relative to the window; a move outside is ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return cx_ + 1; }
  int WhereY() const { return cy_ + 1; }
  /// 0-based absolute cursor position.
  int CursorColumn() const { return wx1_ + cx_; }
  int CursorRow() const { return wy1_ + cy_; }
  bool CursorVisible() const { return cursor_visible_; }
  void SetCursorVisible(bool v) { cursor_visible_ = v; }

  /// Writes one character as text output: 13 column 1, 10 next row, 7 bell,
  /// 8 back one column unless in column 1; every other code is a glyph.
  void Write(uint8_t c);
  void Write(std::string_view s);
  /// Writes s, then 13 and 10.
  void WriteLn(std::string_view s = {});
  /// Fills the window with blanks in the current attribute; cursor (1, 1).
  void ClrScr();
  /// Fills from the cursor to the window's right edge; cursor stays.
  void ClrEol();
  /// Inserts a blank row at the cursor row; rows below move down.
  void InsLine();
  /// Deletes the cursor row; rows below move up, a blank row comes last.
  void DelLine();

  /// Bell characters written since the last call.
  int TakeBells();
  /// Row moves recorded since the last call, oldest first.
  std::vector<RowMove> TakeRowMoves();

 private:
  void NewLine();
  void ScrollWindowUp(int from_row);
  void ScrollWindowDown(int from_row);
  void NoteMove(const RowMove& move);

  int mode_ = kModeColor80;
  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  uint8_t attr_ = 7;
  int wx1_ = 0, wy1_ = 0, wx2_, wy2_;  // 0-based absolute, inclusive
  int cx_ = 0, cy_ = 0;                // 0-based, relative to the window
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::vector<RowMove> moves_;
};

/// The cells of a rectangle (0-based, inclusive) as text rows, CP437 shown
/// as UTF-8, rows joined with '\n'.
std::string DumpText(const Screen& s, int left, int top, int right, int bottom);
/// The same rectangle's attributes, one hex digit pair per cell ("1E"),
/// cells separated by nothing, rows joined with '\n'.
std::string DumpAttrs(const Screen& s, int left, int top, int right, int bottom);
/// One whole row as text (UTF-8), trailing blanks kept.
std::string RowText(const Screen& s, int row);

}  // namespace velk
