// The kit bundle: construction, the framed window and the standard dialog,
// and the yes/no question.
#include "ui/ui_kit.h"

namespace velk {

namespace {
const PString kYesNoItems[2] = {PString("Ja"), PString("Nein")};
constexpr std::string_view kYesNoHotKeys = "JN";
}  // namespace

UiKit::UiKit(Console& console_in, const Settings& settings_in, const ColorScheme& colors_in,
             HeapAccount& heap_in)
    : console(console_in),
      screen(console_in.screen()),
      settings(settings_in),
      colors(colors_in),
      heap(heap_in),
      windows(console_in, heap_in),
      keyboard(console_in, settings_in),
      boxes(console_in, windows, keyboard, settings_in, colors_in),
      progress(console_in),
      reporter(boxes, windows) {}

int UiKit::ReadPageKey(PageSize& drawn, const std::function<void()>& redraw) {
  return console.ReadKeyCode([&] {
    if (console.FollowDeviceSize()) windows.ReadScreenGeometry();
    if (PageSize::Of(screen) == drawn) return;
    redraw();
    drawn = PageSize::Of(screen);
  });
}

void UiKit::OpenFramedWindow(int x1, int y1, int x2, int y2, uint8_t fill) {
  windows.OpenWindow(x1, y1, x2, y2);
  screen.SetTextAttr(fill);
  screen.ClrScr();
  screen.SetTextAttr(colors.WindowBorderColor);
  windows.DrawFrame();
  screen.SetTextAttr(colors.TextColor);
}

void UiKit::OpenDialog(int x1, int y1, int x2, int y2, uint8_t fill) {
  OpenFramedWindow(x1, y1, x2, y2, fill);
  if (x2 - x1 >= 2 && y2 - y1 >= 2) screen.SetWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

MonoStyles MonoStylesFor(const ColorScheme& colors) {
  MonoStyles styles = PlainMonoStyles();
  bool set[256] = {};
  auto give = [&](uint8_t attr, MonoStyle style) {
    if (set[attr]) return;
    styles[attr] = style;
    set[attr] = true;
  };
  give(colors.TextColor, {});
  give(colors.CursorMarkedTextColor, {.reverse = true, .bold = true, .underline = true});
  give(colors.CursorTextColor, {.reverse = true, .bold = true});
  give(colors.MarkedTextColor, {.reverse = true});
  give(colors.StatusColor, {.reverse = true});
  give(colors.ErrorColor, {.bold = true});
  give(colors.FragmentMessageColor, {.bold = true});
  give(colors.WindowBorderColor, {});
  return styles;
}

ChoiceGrid YesNoGrid(int x, int y) {
  return {.x = x, .y = y, .columns = 2, .rows = 1, .width = 4, .gap = 1, .count = 2, .items = kYesNoItems,
          .hot_keys = kYesNoHotKeys};
}

int UiKit::YesNoChoice(int x, int y) { return Choose(YesNoGrid(x, y)); }

void UiKit::ShowNotAFile(std::string_view dos_path) {
  // The reason first: a long path may not fit the box (standard error
  // still gets it whole).
  ShowMessage("Link oder keine Datei, nicht beschrieben: " + std::string(dos_path));
}

}  // namespace velk
