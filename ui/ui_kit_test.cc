#include "ui/ui_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/keys.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::FillPattern;
using testing::TestConsole;

struct UiKitTest : ::testing::Test {
  explicit UiKitTest(std::vector<int> keys = {}) : tc(std::move(keys)), kit(*tc.console, settings, colors, heap) {}
  TestConsole tc;
  Settings settings;
  ColorScheme colors;
  HeapAccount heap{1 << 20};
  UiKit kit;
};

TEST_F(UiKitTest, DialogAndFramedWindow) {
  // Both draw the same framed box; the dialog's text window lies inside the
  // frame, the framed window's is the whole box.
  struct Row {
    bool dialog;
    uint8_t fill;
    int left, top, right, bottom;  // the text window, 0-based
    const char* note;
  } rows[] = {
      {true, 0x70, 20, 5, 28, 6, "dialog cleared in its own colour"},
      {false, colors.TextColor, 19, 4, 29, 7, "framed window cleared in TextColor"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    FillPattern(kit.screen);
    const Screen before = kit.screen;
    if (r.dialog) {
      kit.OpenDialog(20, 5, 30, 8, r.fill);
    } else {
      kit.OpenFramedWindow(20, 5, 30, 8);
    }
    EXPECT_EQ(DumpText(kit.screen, 19, 4, 29, 7),
              "╔═════════╗\n"
              "║         ║\n"
              "║         ║\n"
              "╚═════════╝");
    EXPECT_EQ(kit.screen.At(19, 4).attr, colors.WindowBorderColor);
    EXPECT_EQ(kit.screen.At(20, 5).attr, r.fill);
    EXPECT_EQ(kit.screen.At(30, 5).attr, 8);  // shadow
    EXPECT_EQ(kit.screen.TextAttr(), colors.TextColor);
    EXPECT_EQ(kit.screen.WindowLeft(), r.left);
    EXPECT_EQ(kit.screen.WindowTop(), r.top);
    EXPECT_EQ(kit.screen.WindowRight(), r.right);
    EXPECT_EQ(kit.screen.WindowBottom(), r.bottom);
    EXPECT_EQ(kit.windows.Depth(), 1u);
    kit.CloseDialog();
    EXPECT_EQ(kit.screen.Cells(), before.Cells());
    EXPECT_EQ(kit.windows.Depth(), 0u);
  }
}

struct UiKitYesNoTest : UiKitTest {
  UiKitYesNoTest() : UiKitTest({key::kRight, 'j'}) {}
};

TEST_F(UiKitYesNoTest, YesNoInsideADialog) {
  kit.OpenDialog(20, 5, 40, 9);
  EXPECT_EQ(kit.YesNoChoice(3, 2), 1);  // Right, then the hot key J
  // Window cell (3, 2) of the inner window (21, 6) is 0-based (22, 6).
  EXPECT_EQ(DumpText(kit.screen, 22, 6, 30, 6), "Ja   Nein");
  EXPECT_EQ(kit.screen.At(22, 6).attr, colors.CursorMarkedTextColor);
  EXPECT_EQ(kit.screen.At(27, 6).attr, colors.MarkedTextColor);
  EXPECT_EQ(kit.screen.At(28, 6).attr, colors.TextColor);
  kit.CloseDialog();
}

TEST_F(UiKitTest, PageKeysRedrawForEverySizeTheScreenTakes) {
  // A page drawn on 80 x 24; keys, resizes in between, and a window opened
  // on one size and closed on another.
  tc.backend->SetDeviceSize(80, 24);
  kit.console.SetTextMode(kModeAuto);
  kit.windows.ReadScreenGeometry();
  std::vector<std::string> redraws;
  auto redraw = [&] {
    redraws.push_back(std::to_string(kit.windows.ScreenMaxX() + 1) + "x" +
                      std::to_string(kit.windows.ScreenMaxY() + 1));
  };
  PageSize drawn = PageSize::Of(kit.screen);
  tc.backend->AddKeys({'a'});
  tc.backend->AddResize(120, 40);
  tc.backend->AddKeys({'b'});
  EXPECT_EQ(kit.ReadPageKey(drawn, redraw), 'a');
  EXPECT_TRUE(redraws.empty()) << "drawn for this size already";
  EXPECT_EQ(kit.ReadPageKey(drawn, redraw), 'b');
  EXPECT_EQ(redraws, std::vector<std::string>{"120x40"});
  EXPECT_EQ(drawn, (PageSize{120, 40}));
  // A dialog's keys do not follow: the screen keeps its size under it.
  kit.OpenDialog(10, 5, 50, 10);
  tc.backend->AddResize(90, 30);
  tc.backend->AddKeys({'c', 'd'});
  EXPECT_EQ(kit.ReadKeyCode(), 'c');
  EXPECT_EQ(kit.screen.Columns(), 120);
  kit.CloseDialog();
  // The page's next key: the screen takes the size, the page is drawn.
  EXPECT_EQ(kit.ReadPageKey(drawn, redraw), 'd');
  EXPECT_EQ(redraws, (std::vector<std::string>{"120x40", "90x30"}));
  // Under LOW the screen keeps 80 x 25 whatever the terminal does.
  kit.console.SetTextMode(kModeColor80);
  kit.windows.ReadScreenGeometry();
  drawn = PageSize::Of(kit.screen);
  tc.backend->AddResize(100, 50);
  tc.backend->AddKeys({'e'});
  EXPECT_EQ(kit.ReadPageKey(drawn, redraw), 'e');
  EXPECT_EQ(redraws.size(), 2u);
  EXPECT_EQ(kit.screen.Rows(), 25);
}

TEST(MonoStylesFor, MarksAndBarsInReverseVideo) {
  ColorScheme c;  // the default scheme
  const MonoStyles m = MonoStylesFor(c);
  const MonoStyle plain{};
  const MonoStyle reverse{.reverse = true};
  const MonoStyle bar{.reverse = true, .bold = true};
  const MonoStyle marked_bar{.reverse = true, .bold = true, .underline = true};
  const MonoStyle bold{.bold = true};
  struct Row {
    uint8_t attr;
    MonoStyle style;
    const char* role;
  } rows[] = {
      {c.TextColor, plain, "text"},
      {c.MarkedTextColor, reverse, "a mark"},
      {c.CursorTextColor, bar, "the selection bar"},
      {c.CursorMarkedTextColor, marked_bar, "the selection bar on a mark"},
      {c.StatusColor, reverse, "status lines"},
      {c.ErrorColor, bold, "error boxes"},
      {c.FragmentMessageColor, bold, "notices in the working windows"},
      {c.WindowBorderColor, plain, "frames"},
      {0x70, reverse, "not in the scheme: light background"},
      {0x08, plain, "not in the scheme: the shadow"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.role);
    EXPECT_EQ(m[r.attr], r.style);
  }
  // One attribute in two roles: the first of the list wins (text stays
  // plain, a mark shared with the status lines stays a mark).
  c.MarkedTextColor = c.TextColor;
  c.StatusColor = c.CursorTextColor;
  const MonoStyles shared = MonoStylesFor(c);
  EXPECT_EQ(shared[c.TextColor], plain);
  EXPECT_EQ(shared[c.StatusColor], bar);
}

TEST_F(UiKitTest, BoxesThroughTheKit) {
  kit.ShowMessage("Hallo");
  EXPECT_EQ(tc.backend->bells_, 1);
  EXPECT_THROW(kit.FatalMessage("Ende"), ProgramEnd);
  EXPECT_EQ(kit.windows.Depth(), 0u);
}

}  // namespace
}  // namespace velk
