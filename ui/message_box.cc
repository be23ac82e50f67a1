// Message boxes and the fatal end.
#include "ui/message_box.h"

#include <algorithm>
#include <string>

#include "platform/program_end.h"
#include "platform/pstring.h"

namespace velk {

MessagePlacement PlaceMessage(int screen_max_x, int screen_max_y, int n) {
  MessagePlacement p;
  const int columns = screen_max_x + 1;
  p.top = screen_max_y / 2 - 2;
  p.bottom = p.top + 2;
  p.left = (screen_max_x - n) / 2 - 3;
  if (p.left < 1) p.left = 1;
  p.right = p.left + n + 3;
  if (p.right > columns) {
    p.left = 1;
    p.right = columns;
  }
  // Inside the frame: one blank before the text while there is room for
  // it, then as much of the text as fits.
  const int inner = std::max(0, p.right - p.left + 1 - 2);
  const int pad = inner - n >= 1 ? 1 : 0;
  p.text_column = 2 + pad;
  p.shown = std::max(0, std::min(n, inner - pad));
  return p;
}

MessageBoxes::MessageBoxes(Console& console, WindowStack& windows, Keyboard& keyboard,
                           const Settings& settings, const ColorScheme& colors)
    : console_(console), windows_(windows), keyboard_(keyboard), settings_(settings),
      colors_(colors) {}

void MessageBoxes::ShowMessage(std::string_view text) {
  const PString t(text, kMessageCapacity);
  const int n = static_cast<int>(t.size());
  const MessagePlacement p = PlaceMessage(windows_.ScreenMaxX(), windows_.ScreenMaxY(), n);
  Screen& s = console_.screen();

  windows_.OpenWindow(p.left, p.top, p.right, p.bottom);
  s.SetTextAttr(colors_.ErrorColor);
  s.ClrScr();
  s.SetTextAttr(colors_.WindowBorderColor);
  windows_.DrawFrame();
  s.SetTextAttr(colors_.ErrorColor);
  s.GotoXY(p.text_column, 2);
  // The text goes into the cells as glyphs: a control code in it (a name
  // taken from a file) must not move the cursor across the frame.
  const int col0 = s.CursorColumn();
  const int row0 = s.CursorRow();
  for (int i = 0; i < p.shown; ++i) {
    s.Put(col0 + i, row0, t.Byte(static_cast<size_t>(i)), colors_.ErrorColor);
  }
  s.GotoXY(p.text_column + p.shown, 2);

  // Standard error gets the whole text; the box shows what fits.
  if (console_.Headless()) console_.ErrorLine(text);
  keyboard_.Beep();
  if (!settings_.Quit && !console_.Headless()) keyboard_.ReadKeyCode();
  windows_.CloseWindow();
}

void MessageBoxes::FatalMessage(std::string_view text) {
  ShowMessage(text);
  FatalEnd(std::string(PString(text).view()));
}

}  // namespace velk
