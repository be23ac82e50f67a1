// Choice lists: drawing, paging, hot keys and the first-letter jump.
#include "ui/choice_list.h"

#include <algorithm>

#include "terminal/keys.h"

namespace velk {

namespace {

constexpr uint8_t kArrowDown = 25;
constexpr uint8_t kArrowUp = 24;

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// Draws into the cells of the current text window, 1-based window
// coordinates; what lies outside the window is left alone.
class GridPainter {
 public:
  GridPainter(Screen& s, const ColorScheme& colors, const ChoiceGrid& g)
      : s_(s), colors_(colors), g_(g), count_(std::min<int>(g.count, static_cast<int>(g.items.size()))) {}

  int count() const { return count_; }

  void Put(int x, int y, uint8_t ch, uint8_t attr) {
    if (x < 1 || y < 1 || x > s_.WindowWidth() || y > s_.WindowHeight()) return;
    s_.Put(s_.WindowLeft() + x - 1, s_.WindowTop() + y - 1, ch, attr);
  }

  // Item k (1-based) at window position (x, y): padded or cut to width,
  // blanks when k > count, hot key highlighted at its first occurrence.
  void Item(int k, int x, int y, uint8_t attr, uint8_t hot_attr) {
    const PString* text = (k >= 1 && k <= count_) ? &g_.items[static_cast<size_t>(k - 1)] : nullptr;
    const int len = text ? static_cast<int>(text->size()) : 0;
    for (int i = 0; i < g_.width; ++i) {
      uint8_t ch = i < len ? text->Byte(static_cast<size_t>(i)) : ' ';
      Put(x + i, y, ch, attr);
    }
    if (text == nullptr || static_cast<size_t>(k) > g_.hot_keys.size()) return;
    const char hot = g_.hot_keys[static_cast<size_t>(k - 1)];
    const size_t at = text->view().find(hot);
    if (at != std::string_view::npos && static_cast<int>(at) < g_.width) {
      Put(x + static_cast<int>(at), y, static_cast<uint8_t>(hot), hot_attr);
    }
  }

  // Item k of the page that begins with item top.
  void ItemOnPage(int k, int top, uint8_t attr, uint8_t hot_attr) {
    const int i = k - top;
    Item(k, g_.x + (i % g_.columns) * (g_.width + g_.gap), g_.y + i / g_.columns, attr, hot_attr);
  }

  int GridWidth() const { return (g_.columns - 1) * g_.gap + g_.columns * g_.width; }

 private:
  Screen& s_;
  const ColorScheme& colors_;
  const ChoiceGrid& g_;
  int count_;
};

bool Valid(const ChoiceGrid& g) {
  return g.count >= 1 && !g.items.empty() && g.columns >= 1 && g.rows >= 1 && g.width >= 0 &&
         g.gap >= 0;
}

}  // namespace

void DrawChoiceList(Screen& screen, const ColorScheme& colors, const ChoiceGrid& grid) {
  if (!Valid(grid)) return;
  GridPainter p(screen, colors, grid);
  const uint8_t a = screen.TextAttr();
  const int shown = std::min(p.count(), grid.columns * grid.rows);
  for (int k = 1; k <= shown; ++k) p.ItemOnPage(k, 1, a, colors.MarkedTextColor);
  if (p.count() > grid.columns * grid.rows) {
    const uint8_t indicator[8] = {'<', 'm', 'e', 'h', 'r', kArrowDown, ' ', '>'};
    const int w = std::max(8, p.GridWidth());
    const int row = grid.y + grid.rows - 1;
    for (int i = 0; i < w; ++i) p.Put(grid.x + i, row, i < 8 ? indicator[i] : ' ', a);
  }
  screen.SetTextAttr(a);
}

int ChoiceList(Screen& screen, Keyboard& keyboard, const ColorScheme& colors,
               const ChoiceGrid& grid) {
  if (!Valid(grid)) return 0;
  GridPainter p(screen, colors, grid);
  const uint8_t a = screen.TextAttr();
  const int count = p.count();
  const int columns = grid.columns;
  const bool fits = count <= columns * grid.rows;
  const int page = (grid.rows - 1) * columns;  // items on a page when it scrolls
  int cur = 1;
  int top = 1;

  auto ordinary = [&] { p.ItemOnPage(cur, top, a, colors.MarkedTextColor); };
  auto cursor = [&] { p.ItemOnPage(cur, top, colors.CursorTextColor, colors.CursorMarkedTextColor); };
  auto after_page = [&](int k) { return k > top + page - 1; };
  // Moves the page down while cur lies after it; the bound on top keeps a
  // one-row grid (no item rows besides the indicator) from looping.
  auto follow_down = [&] {
    while (!fits && after_page(cur) && top + columns <= count) top += columns;
  };
  auto draw_page = [&] {
    for (int k = top; k <= top + page - 1; ++k) p.ItemOnPage(k, top, a, colors.MarkedTextColor);
    const int row = grid.y + grid.rows - 1;
    p.Put(grid.x + 6, row, top > 1 ? kArrowUp : ' ', a);
    p.Put(grid.x + 5, row, page <= count - top ? kArrowDown : ' ', a);
  };

  if (grid.start > 1) {
    cur = std::min(grid.start, count);
    follow_down();
    if (!fits && top > 1) draw_page();
  }
  cursor();
  for (;;) {
    const int k = keyboard.ReadKeyCode();
    switch (k) {
      case key::kEsc:
        ordinary();
        screen.SetTextAttr(a);
        return 0;
      case key::kEnter:
        screen.SetTextAttr(a);
        return cur;
      case key::kLeft:
        if (cur > 1) {
          ordinary();
          --cur;
          if (cur < top) {
            top -= columns;
            draw_page();
          }
          cursor();
        }
        break;
      case key::kRight:
        if (cur < count) {
          ordinary();
          ++cur;
          if (after_page(cur) && !fits) {
            top += columns;
            draw_page();
          }
          cursor();
        }
        break;
      case key::kUp:
        if (cur - columns >= 1) {
          ordinary();
          cur -= columns;
          if (cur < top) {
            top -= columns;
            draw_page();
          }
          cursor();
        }
        break;
      case key::kDown:
        if (cur + columns <= count) {
          ordinary();
          cur += columns;
          if (after_page(cur) && !fits) {
            top += columns;
            draw_page();
          }
          cursor();
        }
        break;
      case key::kHome:
        ordinary();
        cur = 1;
        top = 1;
        if (!fits) draw_page();
        cursor();
        break;
      case key::kEnd:
        ordinary();
        cur = count;
        follow_down();
        if (!fits) draw_page();
        cursor();
        break;
      default: {
        const uint8_t c = Upper(static_cast<uint8_t>(k % 256));
        if (!grid.hot_keys.empty()) {
          const int n = std::min(count, static_cast<int>(grid.hot_keys.size()));
          for (int j = 1; j <= n; ++j) {
            if (Upper(static_cast<uint8_t>(grid.hot_keys[static_cast<size_t>(j - 1)])) == c) {
              // The chosen item carries the cursor when it is on the page
              // shown; one off the page is not drawn outside the grid.
              ordinary();
              cur = j;
              if (fits || (cur >= top && !after_page(cur))) cursor();
              screen.SetTextAttr(a);
              return j;
            }
          }
          break;
        }
        ordinary();
        cur = 1;
        top = 1;
        auto begins = [&](int item) {
          const PString& t = grid.items[static_cast<size_t>(item - 1)];
          return !t.empty() && Upper(t.Byte(0)) == c;
        };
        while (!begins(cur) && cur != count) {
          ++cur;
          if (after_page(cur) && !fits && top + columns <= count) top += columns;
        }
        if (!fits) draw_page();
        cursor();
        break;
      }
    }
  }
}

}  // namespace velk
