#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/pty_harness.h"

#include <vterm.h>

namespace velk {
namespace {

using velk::testing::VirtualTerminal;

// A renderer whose frames go into a string and into an emulated terminal.
struct Rig {
  explicit Rig(TerminalCaps caps = TerminalCaps::Xterm(), int cols = 80, int rows = 25, bool utf8 = true)
      : vt(rows, cols),
        renderer(
            std::move(caps),
            [this](std::string_view bytes) {
              ++writes;
              last.assign(bytes);
              vt.Feed(bytes);
            },
            utf8) {
    renderer.SetTerminalSize(cols, rows);
  }
  size_t Frame(Screen& s) {
    last.clear();
    return renderer.Render(s, s.TakeRowMoves());
  }
  VirtualTerminal vt;
  Renderer renderer;
  std::string last;
  int writes = 0;
};

// A screen that looks like one of VELK's pages: a status line, a framed
// list, text with umlauts and box drawing, a command line.
Screen SamplePage() {
  Screen s(80, 25);
  s.SetTextAttr(0x17);
  s.ClrScr();
  s.SetTextAttr(0x70);
  s.GotoXY(1, 1);
  s.Write(" VELK V 1.50 ");
  s.ClrEol();
  s.SetTextAttr(0x1E);
  for (int r = 3; r <= 20; ++r) {
    s.GotoXY(10, r);
    s.Write(r == 3 ? "\xC9" : r == 20 ? "\xC8" : "\xBA");
    for (int c = 0; c < 40; ++c) s.Write(r == 3 || r == 20 ? "\xCD" : " ");
    s.Write(r == 3 ? "\xBB" : r == 20 ? "\xBC" : "\xBA");
  }
  s.SetTextAttr(0x1F);
  for (int i = 0; i < 16; ++i) {
    char item[64];
    std::snprintf(item, sizeof item, "Rubrik %02d Gr\x81\xE1" "e \x84\x94\x9A", i);
    s.GotoXY(12, 4 + i);
    s.Write(item);
  }
  s.SetTextAttr(0x4E);
  s.GotoXY(1, 25);
  s.Write(" F1 Hilfe  Esc Ende ");
  s.GotoXY(1, 25);
  return s;
}

bool HasSgr(const std::string& bytes, int n) {
  for (int p : velk::testing::SgrParameters(bytes)) {
    if (p == n) return true;
  }
  return false;
}

// The attribute plane as the Linux console shows the bytes: bold is the
// bright foreground and blink the bright background.  libvterm keeps both
// as attributes of their own, so they are read from its cells here.
std::string LinuxConsoleAttrs(const std::string& bytes, int cols, int rows) {
  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  auto dos = [](const VTermColor& col, bool bright, int fallback) {
    if (!VTERM_COLOR_IS_INDEXED(&col)) return fallback;
    return AnsiColor(col.indexed.idx & 7) + ((bright || col.indexed.idx >= 8) ? 8 : 0);
  };
  Screen out(cols, rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      const int fg = dos(cell.fg, cell.attrs.bold, 7);
      const int bg = dos(cell.bg, cell.attrs.blink, 0);
      out.Put(c, r, ' ', static_cast<uint8_t>((bg << 4) | fg));
    }
  }
  vterm_free(vt);
  return DumpAttrs(out, 0, 0, cols - 1, rows - 1);
}

void ExpectShows(const VirtualTerminal& vt, const Screen& s) {
  EXPECT_EQ(vt.Text(0, 0, s.Columns() - 1, s.Rows() - 1), DumpText(s, 0, 0, s.Columns() - 1, s.Rows() - 1));
  EXPECT_EQ(vt.Attrs(0, 0, s.Columns() - 1, s.Rows() - 1), DumpAttrs(s, 0, 0, s.Columns() - 1, s.Rows() - 1));
}

TEST(Renderer, FirstFrameShowsTheScreen) {
  Rig rig;
  Screen s = SamplePage();
  size_t bytes = rig.Frame(s);
  ExpectShows(rig.vt, s);
  EXPECT_EQ(rig.writes, 1) << "one write per frame";
  EXPECT_EQ(rig.vt.CursorRow(), 24);
  EXPECT_EQ(rig.vt.CursorColumn(), 0);
  EXPECT_TRUE(rig.vt.CursorVisible());
  ::testing::Test::RecordProperty("first_frame_bytes", static_cast<int>(bytes));
  std::printf("[ bytes    ] full first frame of a sample page: %zu\n", bytes);
}

TEST(Renderer, NoChangeWritesNothing) {
  Rig rig;
  Screen s = SamplePage();
  rig.Frame(s);
  EXPECT_EQ(rig.Frame(s), 0u);
  EXPECT_EQ(rig.writes, 1) << "an empty frame is not written at all";
  // The same with a hidden cursor and with the cursor in the last column.
  s.SetCursorVisible(false);
  rig.Frame(s);
  EXPECT_EQ(rig.Frame(s), 0u);
  s.SetCursorVisible(true);
  s.GotoXY(80, 25);
  s.Put(79, 24, 'x', 0x4E);
  rig.Frame(s);
  EXPECT_EQ(rig.Frame(s), 0u);
}

TEST(Renderer, ChoiceListCursorMoveIsCheap) {
  Rig rig;
  Screen s = SamplePage();
  auto paint = [&s](int item, uint8_t attr) {
    for (int c = 11; c < 31; ++c) s.At(c, 3 + item).attr = attr;
  };
  paint(5, 0x70);
  s.SetCursorVisible(false);
  rig.Frame(s);
  paint(5, 0x1F);
  paint(6, 0x70);
  size_t bytes = rig.Frame(s);
  ExpectShows(rig.vt, s);
  std::printf("[ bytes    ] choice list cursor moved by one item: %zu\n", bytes);
  ::testing::Test::RecordProperty("choice_move_bytes", static_cast<int>(bytes));
  EXPECT_LE(bytes, 200u);
}

// A list row recoloured across the screen's width: its blank runs are
// erased in the new colour, not written cell by cell.
TEST(Renderer, RecolouredRowErasesItsBlankRuns) {
  Rig rig;
  Screen s = SamplePage();
  auto row = [&s](int r, uint8_t attr) {
    s.SetTextAttr(attr);
    s.GotoXY(1, r + 1);
    s.Write("QQ1ABC Betreff 12");
    s.ClrEol();
  };
  row(5, 0x1E);
  row(6, 0x1E);
  s.SetCursorVisible(false);
  rig.Frame(s);
  row(5, 0x4E);
  row(6, 0x1E);
  size_t one = rig.Frame(s);
  ExpectShows(rig.vt, s);
  EXPECT_LE(one, 60u);
  row(5, 0x1E);
  row(6, 0x4E);
  size_t two = rig.Frame(s);
  ExpectShows(rig.vt, s);
  std::printf("[ bytes    ] two list rows swapping the cursor colour: %zu\n", two);
  EXPECT_LE(two, 120u);
}

TEST(Renderer, SpinnerStepIsCheap) {
  Rig rig;
  Screen s = SamplePage();
  s.Put(70, 1, '|', 0x1F);
  s.GotoXY(1, 25);  // the cursor sits far away and stays visible
  rig.Frame(s);
  const char steps[] = {'/', '-', '\\', '|'};
  size_t worst = 0;
  for (char c : steps) {
    s.Put(70, 1, static_cast<uint8_t>(c), 0x1F);
    worst = std::max(worst, rig.Frame(s));
    ExpectShows(rig.vt, s);
  }
  std::printf("[ bytes    ] spinner step: %zu\n", worst);
  ::testing::Test::RecordProperty("spinner_step_bytes", static_cast<int>(worst));
  EXPECT_LE(worst, 30u);
}

TEST(Renderer, ColoursMapByColour) {
  struct {
    uint8_t attr;
    int sgr;  // the colour parameter the frame must hold
    const char* note;
  } rows[] = {
      {0x01, 34, "DOS blue is ANSI blue"},
      {0x04, 31, "DOS red is ANSI red"},
      {0x06, 33, "DOS brown is ANSI yellow"},
      {0x03, 36, "DOS cyan is ANSI cyan"},
      {0x09, 94, "light blue is bright blue"},
      {0x0E, 93, "yellow is bright yellow"},
      {0x10, 44, "blue background"},
      {0x60, 43, "brown background"},
      {0xC0, 101, "background 12 is a bright red background, no blink"},
      {0xF0, 107, "background 15 is bright white"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.note);
    Rig rig;
    Screen s(80, 25);
    s.Put(0, 0, 'A', r.attr);
    rig.Frame(s);
    EXPECT_TRUE(HasSgr(rig.last, r.sgr)) << rig.last;
    EXPECT_FALSE(HasSgr(rig.last, 5)) << "never blink";
  }
}

TEST(Renderer, WithoutColoursStylesTakeTheirPlace) {
  // Text plain, a mark in reverse video, the selection bar reverse and
  // bold, over a mark also underlined; a change between two attributes of
  // one style writes nothing; and never a colour.
  TerminalCaps caps = TerminalCaps::Xterm();
  caps.colors = 0;
  Rig rig(caps, 80, 25);
  ASSERT_TRUE(rig.renderer.Monochrome());
  MonoStyles styles = PlainMonoStyles();
  styles[0x2E] = {.reverse = true};
  styles[0x4E] = {.reverse = true, .bold = true};
  styles[0x4A] = {.reverse = true, .bold = true, .underline = true};
  rig.renderer.SetMonoStyles(styles);
  Screen s(80, 25);
  s.SetTextAttr(0x1E);
  s.ClrScr();
  struct Cellwise {
    int col;
    uint8_t attr;
    std::vector<int> params;  // the SGR parameters that come before it
  } cells[] = {
      {0, 0x1E, {0}}, {1, 0x17, {}}, {2, 0x2E, {0, 7}}, {3, 0x4E, {0, 7, 1}}, {4, 0x4A, {0, 7, 1, 4}}, {5, 0x1E, {0}},
  };
  for (const Cellwise& c : cells) s.Put(c.col, 0, static_cast<uint8_t>('a' + c.col), c.attr);
  rig.Frame(s);
  EXPECT_FALSE(velk::testing::SetsAColour(rig.last)) << rig.last;
  for (const Cellwise& c : cells) {
    SCOPED_TRACE(c.col);
    const size_t at = rig.last.find(static_cast<char>('a' + c.col));
    ASSERT_NE(at, std::string::npos);
    const size_t from = c.col == 0 ? rig.last.rfind("\x1b[H", at) : rig.last.find(static_cast<char>('a' + c.col - 1)) + 1;
    EXPECT_EQ(velk::testing::SgrParameters(rig.last.substr(from, at - from)), c.params);
  }
  EXPECT_EQ(rig.vt.AttrAt(0, 0), 0x07);
  EXPECT_EQ(rig.vt.AttrAt(2, 0), 0x70);
  EXPECT_EQ(rig.vt.AttrAt(3, 0) & 0x70, 0x70);
  EXPECT_EQ(rig.vt.AttrAt(40, 10), 0x07) << "blanks written, not erased in a style";
  // The same screen with colours: colour sequences.
  Rig colour;
  colour.Frame(s);
  EXPECT_TRUE(velk::testing::SetsAColour(colour.last));
}

TEST(TerminalCaps, ColoursAndStylesFromTerminfo) {
  struct Case {
    const char* term;
    bool monochrome;
  } cases[] = {
      {"vt100", true},            // no colours: reverse video and bold
      {"xterm-256color", false},
      {"linux", false},
      {"no-such-terminal", false},  // taken as an xterm
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TerminalCaps caps;
    std::string error;
    ASSERT_TRUE(LoadTerminalCaps(c.term, -1, &caps, &error)) << error;
    EXPECT_EQ(caps.colors < 8, c.monochrome) << caps.colors;
    EXPECT_FALSE(caps.rev.empty() && caps.smso.empty());
    EXPECT_FALSE(caps.bold.empty());
    Renderer r(caps, [](std::string_view) {}, true);
    EXPECT_EQ(r.Monochrome(), c.monochrome);
  }
}

TEST(Renderer, EveryAttributeComesBackThroughATerminal) {
  for (bool linux_console : {false, true}) {
    SCOPED_TRACE(linux_console ? "Linux console (bold for bright)" : "xterm");
    TerminalCaps caps = TerminalCaps::Xterm();
    caps.bright_via_bold = linux_console;
    Rig rig(caps, 80, 25);
    Screen s(80, 25);
    for (int a = 0; a < 256; ++a) s.Put(a % 80, a / 80, 'x', static_cast<uint8_t>(a));
    // The same attributes in another order, so every change of brightness
    // is seen in both directions.
    for (int a = 0; a < 256; ++a) s.Put(a % 80, 4 + a / 80, 'y', static_cast<uint8_t>((a * 7) % 256));
    rig.Frame(s);
    if (linux_console) {
      EXPECT_EQ(rig.vt.Text(0, 0, 79, 24), DumpText(s, 0, 0, 79, 24));
      EXPECT_EQ(LinuxConsoleAttrs(rig.last, 80, 25), DumpAttrs(s, 0, 0, 79, 24));
    } else {
      ExpectShows(rig.vt, s);
    }
  }
}

// Bright backgrounds on the Linux console: blink with 40-47, which it shows
// as the bright background (it would take 100-107 as the normal colours).
TEST(Renderer, LinuxConsoleBrightBackgroundIsBlink) {
  TerminalCaps caps = TerminalCaps::Xterm();
  caps.bright_via_bold = true;
  struct {
    uint8_t first, second;
    std::vector<int> second_params;  // the change from the first cell
    const char* note;
  } rows[] = {
      {0x07, 0xC7, {5, 41}, "bright red background on"},
      {0xC7, 0x47, {25, 41}, "and off again"},
      {0x9F, 0xCF, {41}, "bright to bright: only the colour"},
      {0x17, 0x1F, {1, 37}, "bright foreground: bold"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.note);
    Rig rig(caps);
    Screen s(80, 25);
    s.Put(0, 0, 'a', r.first);
    s.Put(1, 0, 'b', r.second);
    rig.Frame(s);
    const size_t a = rig.last.find('a');
    const size_t b = rig.last.find('b');
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(velk::testing::SgrParameters(rig.last.substr(a, b - a)), r.second_params);
    EXPECT_FALSE(HasSgr(rig.last, 101)) << "no 100-107 on the Linux console";
  }
}

TEST(Renderer, Cp437BytesWithoutUtf8) {
  Rig rig(TerminalCaps::Xterm(), 80, 25, /*utf8=*/false);
  Screen s(80, 25);
  s.Put(0, 0, 0x84, 7);  // ä
  s.Put(1, 0, 0x10, 7);  // ► would be a control code
  s.Put(2, 0, 0x1B, 7);  // ← would start an escape sequence
  s.Put(3, 0, 0x7F, 7);
  rig.Frame(s);
  EXPECT_NE(rig.last.find("\x84><^"), std::string::npos);
  for (char c : rig.last.substr(rig.last.find("\x84"))) {
    EXPECT_FALSE(c == '\x10' || c == '\x7f') << "a control code reached the terminal";
  }
}

TEST(Renderer, RowMoveUsesTheScrollRegion) {
  Rig rig;
  Screen s(80, 25);
  for (int r = 0; r < 25; ++r) {
    s.GotoXY(1, r + 1);
    s.SetTextAttr(static_cast<uint8_t>(0x10 + r % 7));
    char line[81];
    std::snprintf(line, sizeof line, "Zeile %02d: der Text der Zeile, lang genug um zu z\x84hlen .........", r);
    s.Write(line);
  }
  s.SetCursorVisible(false);
  rig.Frame(s);
  s.TakeRowMoves();

  struct {
    const char* note;
    std::function<void(Screen&)> change;
    size_t budget;
  } rows[] = {
      {"lister scrolls up one line",
       [](Screen& sc) {
         sc.SetWindow(1, 2, 80, 24);
         sc.GotoXY(1, 1);
         sc.DelLine();
         sc.GotoXY(1, 23);
         sc.Write("neue letzte Zeile");
       },
       200},
      {"lister scrolls down one line",
       [](Screen& sc) {
         sc.SetWindow(1, 2, 80, 24);
         sc.GotoXY(1, 1);
         sc.InsLine();
         sc.Write("neue erste Zeile");
       },
       200},
      {"three lines up in one frame",
       [](Screen& sc) {
         sc.SetWindow(1, 2, 80, 24);
         for (int i = 0; i < 3; ++i) {
           sc.GotoXY(1, 1);
           sc.DelLine();
         }
       },
       400},
      {"a region narrower than the screen is repainted, still right",
       [](Screen& sc) {
         sc.SetWindow(5, 5, 60, 20);
         sc.GotoXY(1, 1);
         sc.DelLine();
       },
       100000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.note);
    row.change(s);
    size_t bytes = rig.Frame(s);
    ExpectShows(rig.vt, s);
    EXPECT_LE(bytes, row.budget);
    s.SetWindow(1, 1, 80, 25);
  }
  // The same one-line scroll without the row moves, for comparison.
  Rig plain;
  plain.Frame(s);
  s.SetWindow(1, 2, 80, 24);
  s.GotoXY(1, 1);
  s.DelLine();
  s.TakeRowMoves();
  size_t repaint = plain.renderer.Render(s, {});
  ExpectShows(plain.vt, s);
  std::printf("[ bytes    ] one-line scroll repainted instead: %zu\n", repaint);
  EXPECT_GT(repaint, 1000u);
}

// A scroll region stays set from one scroll to the next (not set again),
// no line feed is written at its last row (it would scroll the region),
// the rows that came into view are drawn where the scroll left the
// cursor, and leaving (or a repaint) gives the terminal its whole screen
// back.
TEST(Renderer, AScrollRegionStaysSetUntilLeft) {
  Rig rig;
  rig.vt.Feed("\x1b[1;1HSHELL");  // what the normal screen shows
  rig.vt.Feed(rig.renderer.EnterSequence());
  Screen s(80, 25);
  auto fill_row = [&s](int row, char c) {
    for (int col = 0; col < 80; ++col) s.Put(col, row, static_cast<uint8_t>(c), static_cast<uint8_t>(0x17 + row % 3));
  };
  for (int r = 0; r < 25; ++r) fill_row(r, static_cast<char>('A' + r));
  s.SetCursorVisible(false);
  rig.Frame(s);
  const std::string region = "\x1b[2;24r";
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    s.SetWindow(1, 2, 80, 24);
    s.GotoXY(1, 1);
    s.DelLine();
    s.SetWindow(1, 1, 80, 25);
    fill_row(23, static_cast<char>('a' + step));
    rig.Frame(s);
    ExpectShows(rig.vt, s);
    EXPECT_EQ(rig.last.find(region) != std::string::npos, step == 0) << "set once";
    EXPECT_EQ(rig.last.find(std::string(80, static_cast<char>('a' + step))), rig.last.find("\n") + 1)
        << "the new row first, where the scroll left the cursor";
    // Whole rows across the region's last row: reached by a cursor move.
    for (int r : {21, 22, 23, 24}) fill_row(r, static_cast<char>('0' + r % 10 + step));
    rig.Frame(s);
    ExpectShows(rig.vt, s);
  }
  // A repaint sets the whole screen as the region again.
  rig.renderer.Invalidate();
  rig.Frame(s);
  EXPECT_EQ(rig.last.find("\x1b[1;25r"), 0u);
  ExpectShows(rig.vt, s);
  // Leaving gives the whole screen back: a line feed on its last row
  // scrolls all of it.
  s.SetWindow(1, 2, 80, 24);
  s.GotoXY(1, 1);
  s.DelLine();
  rig.Frame(s);
  rig.vt.Feed(rig.renderer.LeaveSequence());
  EXPECT_FALSE(rig.vt.AltScreen());
  rig.vt.Feed("\x1b[25;1H\n");
  EXPECT_EQ(rig.vt.RowText(0).substr(0, 5), "     ") << rig.vt.RowText(0);
  // What a crash writes sets the whole screen whatever was set.
  EXPECT_NE(rig.renderer.LeaveBytes(true).find("\x1b[1;25r"), std::string::npos);
  EXPECT_EQ(rig.renderer.LeaveBytes(false).find("\x1b[1;25r"), std::string::npos);
}

TEST(Renderer, RowMovesWithoutScrollRegion) {
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant == 0 ? "insert and delete line" : "neither: repaint");
    TerminalCaps caps = TerminalCaps::Xterm();
    caps.csr.clear();
    if (variant == 1) caps.il1.clear();
    Rig rig(caps);
    Screen s(80, 25);
    for (int r = 0; r < 25; ++r) {
      s.GotoXY(1, r + 1);
      s.Write("Zeile " + std::to_string(r));
    }
    rig.Frame(s);
    s.TakeRowMoves();
    s.SetWindow(1, 3, 80, 20);
    s.GotoXY(1, 1);
    s.DelLine();
    s.DelLine();
    s.GotoXY(1, 5);
    s.InsLine();
    rig.Frame(s);
    ExpectShows(rig.vt, s);
  }
}

TEST(Renderer, SmallTerminalShowsWhatFitsAndANotice) {
  struct {
    int cols, rows;
  } sizes[] = {{60, 20}, {80, 24}, {40, 25}, {20, 2}, {10, 1}, {1, 1}, {0, 0}, {100, 30}};
  for (const auto& z : sizes) {
    SCOPED_TRACE(std::to_string(z.cols) + "x" + std::to_string(z.rows));
    Rig rig(TerminalCaps::Xterm(), std::max(z.cols, 1), std::max(z.rows, 1));
    rig.renderer.SetTerminalSize(z.cols, z.rows);
    Screen s = SamplePage();
    s.GotoXY(70, 24);
    rig.Frame(s);
    if (z.cols == 0) continue;
    const bool small = z.cols < 80 || z.rows < 25;
    const int vis_rows = std::min(25, z.rows - (small ? 1 : 0));
    const int vis_cols = std::min(80, z.cols);
    if (vis_rows > 0) {
      EXPECT_EQ(rig.vt.Text(0, 0, vis_cols - 1, vis_rows - 1), DumpText(s, 0, 0, vis_cols - 1, vis_rows - 1));
      EXPECT_EQ(rig.vt.Attrs(0, 0, vis_cols - 1, vis_rows - 1), DumpAttrs(s, 0, 0, vis_cols - 1, vis_rows - 1));
    }
    if (small) {
      std::string last = rig.vt.RowText(z.rows - 1);
      EXPECT_EQ(last.substr(0, std::min<size_t>(last.size(), 9)), std::string(" Terminal").substr(0, std::min(z.cols, 9)));
      EXPECT_FALSE(rig.vt.CursorVisible()) << "the cursor is outside what is shown";
    } else {
      EXPECT_EQ(rig.vt.CursorRow(), 23);
      EXPECT_EQ(rig.vt.CursorColumn(), 69);
    }
    EXPECT_EQ(rig.Frame(s), 0u);
  }
}

TEST(Renderer, InvalidateRepaintsEverything) {
  Rig rig;
  Screen s = SamplePage();
  rig.Frame(s);
  rig.vt.Feed("\x1b[H\x1b[2Jgarbage from another program");
  rig.renderer.Invalidate();
  EXPECT_GT(rig.Frame(s), 1000u);
  ExpectShows(rig.vt, s);
}

TEST(Renderer, TextModeChangeRepaints) {
  Rig rig(TerminalCaps::Xterm(), 80, 50);
  Screen s(80, 50);
  s.SetTextAttr(0x1F);
  s.SetTextMode(kModeHighRes, 50);
  s.GotoXY(1, 50);
  s.Write("unten");
  rig.Frame(s);
  ExpectShows(rig.vt, s);
  s.SetTextAttr(0x07);
  s.SetTextMode(kModeColor80, 25);
  s.Write("oben");
  rig.Frame(s);
  ExpectShows(rig.vt, s);
  EXPECT_EQ(rig.vt.RowText(49).substr(0, 5), "     ") << "rows below the new mode are cleared";
}

TEST(Renderer, LastCellOnATerminalWithoutNewlineGlitch) {
  TerminalCaps caps = TerminalCaps::Xterm();
  caps.xenl = false;
  Rig rig(caps);
  Screen s(80, 25);
  for (int c = 0; c < 80; ++c) s.Put(c, 24, 'z', 0x07);
  s.Put(0, 0, 'a', 0x07);
  rig.Frame(s);
  EXPECT_EQ(rig.vt.Text(0, 0, 0, 0), "a") << "the screen did not scroll";
  EXPECT_EQ(rig.vt.Text(0, 24, 78, 24), std::string(79, 'z'));
  EXPECT_EQ(rig.Frame(s), 0u);
}

TEST(Renderer, ManyRandomFramesStayRight) {
  // Whatever the changes, the terminal ends up showing the screen.
  Rig rig;
  Screen s = SamplePage();
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int frame = 0; frame < 150; ++frame) {
    int edits = static_cast<int>(next(12));
    for (int e = 0; e < edits; ++e) {
      s.Put(static_cast<int>(next(80)), static_cast<int>(next(25)), static_cast<uint8_t>(next(256)),
            static_cast<uint8_t>(next(256)));
    }
    if (next(5) == 0) {
      s.SetWindow(1, 1 + static_cast<int>(next(5)), 80, 20 + static_cast<int>(next(6)));
      s.GotoXY(1, 1 + static_cast<int>(next(3)));
      if (next(2)) s.DelLine();
      else s.InsLine();
      s.SetWindow(1, 1, 80, 25);
    }
    s.SetCursorVisible(next(3) != 0);
    s.GotoXY(1 + static_cast<int>(next(80)), 1 + static_cast<int>(next(25)));
    rig.Frame(s);
    SCOPED_TRACE("frame " + std::to_string(frame));
    ExpectShows(rig.vt, s);
    if (s.CursorVisible()) {
      EXPECT_EQ(rig.vt.CursorRow(), s.CursorRow());
      EXPECT_EQ(rig.vt.CursorColumn(), s.CursorColumn());
    }
    EXPECT_EQ(rig.vt.CursorVisible(), s.CursorVisible());
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(Renderer, EnterAndLeave) {
  Rig rig;
  std::string enter = rig.renderer.EnterSequence();
  rig.vt.Feed(enter);
  EXPECT_TRUE(rig.vt.AltScreen());
  Screen s = SamplePage();
  s.SetCursorVisible(false);
  rig.Frame(s);
  EXPECT_FALSE(rig.vt.CursorVisible());
  rig.vt.Feed(rig.renderer.LeaveSequence());
  EXPECT_FALSE(rig.vt.AltScreen());
  EXPECT_TRUE(rig.vt.CursorVisible());
  EXPECT_TRUE(rig.vt.PenIsDefault());
  // After leaving, the next frame starts afresh.
  EXPECT_GT(rig.Frame(s), 1000u);
}

TEST(AnsiColor, ByColourNotByNumber) {
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(AnsiColor(c), expected[c]);
    EXPECT_EQ(AnsiColor(c + 8), expected[c]);
  }
}

}  // namespace
}  // namespace velk
