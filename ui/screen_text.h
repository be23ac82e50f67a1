// Text put into the cells of the screen without wrapping or scrolling: the
// status lines and rows of the full-screen pages (absolute 0-based cells,
// cut at the screen's right edge), text at a place of the current text
// window (cut at the window's edge, or one cell before it on a frame line
// so the corner stays), and text output from the cursor that stops before
// the window's last column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/screen.h"

namespace velk {

/// n right-aligned in w characters with blanks (a longer number is not cut).
std::string RightAligned(int64_t n, size_t w);

/// Puts text into row `row` from column `col` (both 0-based, absolute) in
/// attr, cut at the screen's right edge; gives the column after the text.
/// The cursor does not move.
int PutRow(Screen& s, int col, int row, std::string_view text, uint8_t attr);
/// Blanks row `row` from column `col` (0-based) to the screen's right edge
/// in attr.
void ClearRow(Screen& s, int col, int row, uint8_t attr);

/// Puts text at cell (x, y) of the current text window (1-based) in the
/// current attribute, every code a glyph, the cursor unmoved.  Cells left
/// of the window are dropped, the text is cut at the window's right edge,
/// and a row outside the window takes nothing.
void PutInWindow(Screen& s, int x, int y, std::string_view text);
/// The same on a frame line (the window is the framed box): the text is
/// cut one cell before the window's right edge, so the corner stays.
void PutOnFrame(Screen& s, int x, int y, std::string_view text);

/// Writes text as text output from the cursor on, cut so that it stops
/// before the window's last column: it never wraps onto the next row (a
/// title on a frame line keeps the frame's corner).
void WriteClipped(Screen& s, std::string_view text);

}  // namespace velk
