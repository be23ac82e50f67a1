// Choice lists: a grid of text items, one carrying the cursor, moved with
// the cursor keys, chosen with Enter or a hot key, left with Esc.  Menus,
// yes/no questions and the board pickers are all one.
//
// Geometry: item k of the page that begins with item `top` lies at column
// x + ((k - top) mod columns) * (width + gap), row y + (k - top) div
// columns, 1-based in the current text window.  A list fits when count <=
// columns * rows; otherwise a page shows (rows - 1) * columns items and the
// last row is the indicator row "<mehr", 25, " >" padded to the grid width,
// its 6th character the down arrow (25) while items follow the page, its
// 7th the up arrow (24) while top > 1.
//
// Colours: items in the text attribute current at the call, the cursor
// item in CursorTextColor, the hot key (first exact occurrence in the item)
// in MarkedTextColor, inside the cursor item in CursorMarkedTextColor.
//
// Items are written straight into the cells, clipped to the text window,
// so an item in the window's last cell never scrolls it; the cursor of
// text output is not moved.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "config/settings.h"
#include "platform/pstring.h"
#include "terminal/screen.h"
#include "ui/keyboard.h"

namespace velk {

/// Longest item text.
inline constexpr size_t kChoiceItemCapacity = 40;

struct ChoiceGrid {
  int x = 1;        // column of the first item, 1-based in the text window
  int y = 1;        // row of the first item
  int columns = 1;  // items per row
  int rows = 1;     // rows, the indicator row included when the list scrolls
  int width = 1;    // cells per item (padded with blanks or cut)
  int gap = 0;      // blank cells between two items of a row
  int count = 0;    // number of items, at least 1 (at most items.size())
  std::span<const PString> items;  // item 1 is items[0]
  std::string_view hot_keys = {};  // item k's hot key is hot_keys[k-1]; empty: none
  /// The item the cursor starts on (1 for every menu; a list the user
  /// comes back to starts on the item chosen last), its page shown.
  int start = 1;
};

/// Draws the list with no cursor; leaves the text attribute as it was.
void DrawChoiceList(Screen& screen, const ColorScheme& colors, const ChoiceGrid& grid);

/// Runs the list (drawn with DrawChoiceList just before, same arguments and
/// text attribute) and returns 0 for Esc or the number of the item chosen
/// with Enter or its hot key.  The cursor starts on item `start` (1 as a
/// rule), top 1 or the page that shows it.
int ChoiceList(Screen& screen, Keyboard& keyboard, const ColorScheme& colors,
               const ChoiceGrid& grid);

}  // namespace velk
