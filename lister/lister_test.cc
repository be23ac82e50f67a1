#include "lister/lister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing.h"
#include "ui/screen_text.h"
#include "terminal/keys.h"
#include "platform/program_end.h"

namespace velk {
namespace {

using testing::Row;
using testing::ScreenKit;

const PString kPath = "C:\\T.TXT";

std::string NumberedLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "Zeile " + std::to_string(i) + "\r\n";
  return s;
}

// Runs the lister on a file with the given bytes and keys.
struct ListerRun {
  ListerRun(const std::string& bytes, std::vector<int> keys, int rows = 25, int64_t heap = 64 << 20)
      : kit(std::move(keys), rows, heap), lister(kit.ui, kit.fs) {
    kit.WriteHostFile("T.TXT", bytes);
    lister.RunLister(kPath);
  }
  ScreenKit kit;
  Lister lister;
};

// A line of the key help's text window (screen columns 3..77).
std::string HelpLine(const Screen& s, int row) {
  std::string t = DumpText(s, 2, row, 76, row);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

bool ScreenHas(const Screen& s, const std::string& text) {
  return DumpText(s, 0, 0, s.Columns() - 1, s.Rows() - 1).find(text) != std::string::npos;
}

bool HasBar(const Screen& s) {
  for (int r = 1; r < s.Rows() - 1; ++r)
    if (s.At(79, r).ch == 186) return true;
  return false;
}

// A text line of the lister (screen columns 1..79, without the bar).
std::string TextRow(const Screen& s, int row) {
  std::string t = DumpText(s, 0, row, 78, row);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}
int ThumbRow(const Screen& s) {
  for (int r = 1; r < s.Rows() - 1; ++r)
    if (s.At(79, r).ch == '#') return r;
  return -1;
}

TEST(RunLister, ShortFileTitleKeysAndBeeps) {
  // Down, PgDn and End each beep and leave top at 0; S does nothing.
  ListerRun run(NumberedLines(10), {key::kDown, key::kPgDn, key::kEnd, 's'});
  const ScreenKit& k = run.kit;
  ASSERT_EQ(k.Shots(), 5u);
  const Screen& first = k.Shot(0);
  EXPECT_EQ(Row(first, 0), " VELK V 1.50    1       liste: C:\\T.TXT tof");
  EXPECT_EQ(TextRow(first, 1), " Zeile 0");
  EXPECT_EQ(TextRow(first, 10), " Zeile 9");
  EXPECT_EQ(TextRow(first, 11), "");
  EXPECT_EQ(Row(first, 24), "Command\u25BA");
  EXPECT_FALSE(HasBar(first));
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(k.BellsAt(static_cast<size_t>(i)), i);
    EXPECT_EQ(Row(k.Shot(static_cast<size_t>(i)), 0), Row(first, 0));
  }
  EXPECT_EQ(k.BellsAt(4), 3);
  EXPECT_EQ(run.lister.top(), 0);
  // The attributes: title and command line in the status colour, text in
  // the text colour, also the cleared rest of a line.
  const ColorScheme c;
  EXPECT_EQ(first.At(0, 0).attr, c.StatusColor);
  EXPECT_EQ(first.At(79, 0).attr, c.StatusColor);
  EXPECT_EQ(first.At(3, 1).attr, c.TextColor);
  EXPECT_EQ(first.At(79, 5).attr, c.TextColor);
  EXPECT_EQ(first.At(0, 24).attr, c.StatusColor);
  EXPECT_EQ(first.CursorColumn(), 9);
  EXPECT_EQ(first.CursorRow(), 24);
}

TEST(RunLister, LongFilePagingEndAndThumb) {
  ListerRun run(NumberedLines(100), {key::kPgDn, key::kHome, key::kEnd, key::kDown});
  const ScreenKit& k = run.kit;
  EXPECT_EQ(run.lister.MaxTop(), 77);
  const Screen& first = k.Shot(0);
  EXPECT_TRUE(HasBar(first));
  EXPECT_EQ(ThumbRow(first), 1);
  EXPECT_EQ(first.At(79, 1).attr, ColorScheme().MarkedTextColor);
  EXPECT_EQ(first.At(79, 2).attr, ColorScheme().StatusColor);
  EXPECT_EQ(Row(first, 0), " VELK V 1.50    1       liste: C:\\T.TXT tof");

  const Screen& paged = k.Shot(1);
  EXPECT_EQ(TextRow(paged, 1), " Zeile 22");
  EXPECT_EQ(Row(paged, 0), " VELK V 1.50   23       liste: C:\\T.TXT");
  EXPECT_EQ(ThumbRow(paged), 22 * 22 / 77 + 1);

  const Screen& end = k.Shot(3);
  EXPECT_EQ(Row(end, 0), " VELK V 1.50   78       liste: C:\\T.TXT eof");
  EXPECT_EQ(TextRow(end, 1), " Zeile 77");
  EXPECT_EQ(TextRow(end, 23), " Zeile 99");
  EXPECT_EQ(ThumbRow(end), 23);
  EXPECT_EQ(k.BellsAt(3), 0);
  EXPECT_EQ(k.BellsAt(4), 1);  // Down at the end
  EXPECT_EQ(run.lister.top(), 77);
}

TEST(RunLister, TitleAndBarAtTheScreenSizeLimits) {
  struct Case {
    int lines;
    const char* title_end;
    bool bar;
  } cases[] = {
      {23, "C:\\T.TXT tof eof", false},
      {24, "C:\\T.TXT tof", false},
      {25, "C:\\T.TXT tof", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ListerRun run(NumberedLines(c.lines), {});
    const Screen& s = run.kit.Shot(0);
    const std::string title = Row(s, 0);
    EXPECT_EQ(title.substr(title.size() - std::string(c.title_end).size()), c.title_end);
    EXPECT_EQ(HasBar(s), c.bar);
  }
}

TEST(RunLister, SidewaysLimits) {
  std::vector<int> keys(19, key::kRight);  // 11 .. 171, 179, 179
  for (int i = 0; i < 19; ++i) keys.push_back(key::kLeft);
  std::string line;
  for (int i = 0; i < 255; ++i) line.push_back(static_cast<char>('A' + i % 26));
  ListerRun run(line + "\r\n", keys);
  const ScreenKit& k = run.kit;
  for (int i = 1; i <= 17; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(k.BellsAt(static_cast<size_t>(i)), 0);
    // Screen column 2 shows character `column` of the line.
    EXPECT_EQ(k.Shot(static_cast<size_t>(i)).At(1, 1).ch, line[static_cast<size_t>(i * 10)]);
  }
  EXPECT_EQ(k.BellsAt(18), 1);
  EXPECT_EQ(Row(k.Shot(18), 0), " VELK V 1.50    1+178   liste: C:\\T.TXT tof");
  EXPECT_EQ(k.Shot(18).At(1, 1).ch, line[178]);
  EXPECT_EQ(k.BellsAt(19), 2);  // Right again at 179
  // Left from 179: 169 .. 9, then 1 with a beep.
  EXPECT_EQ(k.Shot(20).At(1, 1).ch, line[168]);
  EXPECT_EQ(k.Shot(36).At(1, 1).ch, line[8]);
  EXPECT_EQ(k.BellsAt(36), 2);
  EXPECT_EQ(k.BellsAt(37), 3);
  EXPECT_EQ(Row(k.Shot(37), 0), " VELK V 1.50    1       liste: C:\\T.TXT tof");
  EXPECT_EQ(run.lister.column(), 1);
}

TEST(RunLister, LongLineShowsSeventyEightCharacters) {
  std::string line;
  for (int i = 1; i <= 100; ++i) line.push_back(static_cast<char>('0' + i % 10));
  ListerRun run(line, {key::kRight});
  const Screen& at1 = run.kit.Shot(0);
  EXPECT_EQ(TextRow(at1, 1), " " + line.substr(0, 78));
  EXPECT_EQ(at1.At(79, 1).ch, ' ');
  const Screen& at11 = run.kit.Shot(1);
  EXPECT_EQ(TextRow(at11, 1), " " + line.substr(10, 78));
  EXPECT_EQ(Row(at11, 0), " VELK V 1.50    1+ 10   liste: C:\\T.TXT tof");
}

TEST(RunLister, TabsMoveToTheNextMultipleOfEightColumns) {
  struct Case {
    std::string line;
    std::string shown;  // screen columns 1.. of the text row
    const char* note;
  } cases[] = {
      {"\tA", "         A", "a tab at the start: eight blanks"},
      {"ab\tc", " ab      c", "to column 8 of the line"},
      {"1234567\tx", " 1234567 x", "one blank before column 8"},
      {"12345678\tx", " 12345678        x", "at column 8 already: on to 16"},
      {"a\t\tb", " a               b", "two tabs"},
      {"\x81\tz", " \u00fc       z", "an umlaut is one column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ListerRun run(c.line + "\r\n", {});
    EXPECT_EQ(TextRow(run.kit.Shot(0), 1), c.shown);
  }
  // The sideways shift counts the columns after expansion: 20 tabs are 160
  // columns, so at position 161 the x stands in screen column 2.
  ListerRun wide(std::string(20, '\t') + "x\r\n", std::vector<int>(16, key::kRight));
  EXPECT_EQ(wide.lister.column(), 161);
  EXPECT_EQ(wide.kit.Shot(16).At(1, 1).ch, 'x');
  EXPECT_EQ(wide.lister.bytes_used(), 162);  // the expanded line is what is held
}

// A file with LF or CR line ends, or mixed, shows the same lines as its
// CR LF copy (no line end shows as a character).
TEST(RunLister, EveryLineEndFormShowsTheSameLines) {
  const std::string crlf = NumberedLines(3) + "\r\n" + std::string(300, 'w') + "\r\nletzte";
  std::string expected;
  for (const testing::LineEndForm& form : testing::LineEndForms(crlf)) {
    SCOPED_TRACE(form.name);
    ListerRun run(form.bytes, {});
    EXPECT_EQ(run.lister.count(), 7);
    const Screen& s = run.kit.Shot(0);
    const std::string text = DumpText(s, 0, 1, 79, 8);
    if (expected.empty()) {
      expected = text;
      EXPECT_EQ(TextRow(s, 1), " Zeile 0");
      EXPECT_EQ(TextRow(s, 4), "");
      EXPECT_EQ(TextRow(s, 7), " letzte");
    }
    EXPECT_EQ(text, expected);
  }
}

TEST(RunLister, HighlightsEveryOccurrenceInAnyCase) {
  // "f", "abc", Enter: the term is found and every occurrence on the
  // screen highlighted, whatever the case of its letters.
  std::string text = "erste Zeile\r\nxx ABC yy abc zz aBc\r\nletzte";
  ListerRun run(text, {'f', 'a', 'b', 'c', key::kEnter});
  const Screen& s = run.kit.Shot(5);
  const ColorScheme c;
  EXPECT_EQ(run.lister.term(), "ABC");
  EXPECT_EQ(TextRow(s, 2), " xx ABC yy abc zz aBc");
  const std::string attrs = DumpAttrs(s, 0, 2, 21, 2);
  std::string want;
  const char* pattern = "TTTTMMMTTTTMMMTTTTMMMT";
  for (const char* p = pattern; *p; ++p) want += (*p == 'M') ? "2E" : "1E";
  EXPECT_EQ(attrs, want);
  EXPECT_EQ(s.At(3, 1).attr, c.TextColor);  // "erste Zeile" has no occurrence
}

TEST(RunLister, OccurrenceCutByTheEdgeIsNotHighlighted) {
  std::string line(70, '.');
  line += "SUCHWORT";  // positions 71..78: "SUCHWORT" ends after the 78th character? no: 71..78
  line += "...";
  std::string second(75, '.');
  second += "SUCHWORT";  // 76..83: cut by the right edge at column 1
  ListerRun run(line + "\r\n" + second, {'f', 's', 'u', 'c', 'h', 'w', 'o', 'r', 't', key::kEnter});
  const Screen& s = run.kit.Shot(10);
  const ColorScheme c;
  EXPECT_EQ(s.At(71, 1).attr, c.MarkedTextColor);  // screen column 72 = character 71
  EXPECT_EQ(s.At(78, 1).attr, c.MarkedTextColor);
  for (int col = 76; col <= 78; ++col) EXPECT_EQ(s.At(col, 2).attr, c.TextColor);
}

TEST(RunLister, FindGoesToTheFoundLineAndSearchAgainToTheNext) {
  // Lines 30 and 60 hold the word.
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += (i == 30 || i == 60 ? std::string("hier ist Treffer ") : std::string("nichts ")) +
            std::to_string(i) + "\r\n";
  ListerRun run(text, {'F', 't', 'r', 'e', 'f', 'f', key::kEnter, 's', 's'});
  const ScreenKit& k = run.kit;
  EXPECT_EQ(TextRow(k.Shot(7), 1), " hier ist Treffer 30");
  EXPECT_EQ(TextRow(k.Shot(8), 1), " hier ist Treffer 60");
  // Only the last page follows: the search ends with it (top = maxTop).
  EXPECT_EQ(Row(k.Shot(9), 0), " VELK V 1.50   78       liste: C:\\T.TXT eof");
}

// A search hit opens the lister at the line that holds its byte, with the
// term highlighted and ready for S.
TEST(RunLister, StartsAtTheLineOfAByteWithItsTermHighlighted) {
  std::string text;
  std::vector<int64_t> line_start;
  for (int i = 0; i < 100; ++i) {
    line_start.push_back(static_cast<int64_t>(text.size()));
    text += (i % 30 == 10 ? "mit Relais " : "ohne ") + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  }
  struct Row {
    int64_t offset;
    int top;
    const char* first;
  };
  const Row rows[] = {
      {line_start[40] + 4, 40, " mit Relais 40"},  // a byte inside line 40
      {line_start[40], 40, " mit Relais 40"},      // its first byte
      {line_start[41] - 1, 40, " mit Relais 40"},  // its line end
      {0, 0, " ohne 0"},
      {line_start[95] + 1, 77, " ohne 77"},  // on the last page: the last page
      {int64_t{1} << 40, 77, " ohne 77"},   // beyond the end
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    ScreenKit kit({'s'});
    kit.WriteHostFile("T.TXT", text);
    Lister lister(kit.ui, kit.fs);
    lister.RunLister(kPath, ListerStart{r.offset, "relais"});
    EXPECT_EQ(TextRow(kit.Shot(0), 1), r.first);
    EXPECT_EQ(lister.term(), "RELAIS");
    if (r.top == 40) {
      EXPECT_EQ(kit.Shot(0).At(5, 1).attr, ColorScheme{}.MarkedTextColor) << "the term highlighted";
      EXPECT_EQ(TextRow(kit.Shot(1), 1), " mit Relais 70") << "S finds the next";
    }
  }
}

TEST(RunLister, FindOneLineDownHighlightsTheLinesAlreadyShown) {
  // Fault guarded: the lines a one-line shift keeps after F were drawn with
  // the term as typed (lower case) and showed no highlight.
  std::string text = "Treffer 0\r\nTreffer 1\r\nTreffer 2\r\n" + NumberedLines(97);
  ListerRun run(text, {'f', 't', 'r', 'e', 'f', 'f', 'e', 'r', key::kEnter});
  const Screen& s = run.kit.Shot(9);
  const ColorScheme c;
  EXPECT_EQ(run.lister.top(), 1);
  EXPECT_EQ(TextRow(s, 1), " Treffer 1");
  EXPECT_EQ(TextRow(s, 2), " Treffer 2");
  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(s.At(0, row).attr, c.TextColor);
    EXPECT_EQ(s.At(1, row).attr, c.MarkedTextColor);
    EXPECT_EQ(s.At(7, row).attr, c.MarkedTextColor);
    EXPECT_EQ(s.At(8, row).attr, c.TextColor);
  }
}

TEST(RunLister, EmptyTermFindsNothing) {
  struct Case {
    int lines;
    int top;
  } cases[] = {{100, 77}, {10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ListerRun run(NumberedLines(c.lines), {'f', key::kEnter});
    EXPECT_EQ(run.lister.top(), c.top);
    EXPECT_TRUE(run.lister.term().empty());
  }
}

TEST(RunLister, OneLineScrollMovesTheScreenLines) {
  ListerRun run(NumberedLines(100), {key::kDown, key::kDown, key::kUp, key::kPgDn});
  const ScreenKit& k = run.kit;
  ASSERT_EQ(k.MovesAt(1).size(), 1u);
  const RowMove& m = k.MovesAt(1)[0];
  EXPECT_EQ(m.top, 1);
  EXPECT_EQ(m.bottom, 23);  // the text rows only: the command line stays
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.right, 79);
  EXPECT_TRUE(m.up);
  EXPECT_EQ(TextRow(k.Shot(1), 1), " Zeile 1");
  EXPECT_EQ(TextRow(k.Shot(1), 23), " Zeile 23");
  EXPECT_EQ(Row(k.Shot(1), 24), "Command\u25BA");

  ASSERT_EQ(k.MovesAt(3).size(), 1u);
  const RowMove& up = k.MovesAt(3)[0];
  EXPECT_FALSE(up.up);
  EXPECT_EQ(up.top, 1);
  EXPECT_EQ(up.bottom, 23);
  EXPECT_EQ(TextRow(k.Shot(3), 1), " Zeile 1");
  EXPECT_EQ(TextRow(k.Shot(3), 23), " Zeile 23");
  // A page is drawn line by line: no move.
  EXPECT_TRUE(k.MovesAt(4).empty());
  EXPECT_TRUE(k.MovesAt(0).empty());
  // The scrolled screen equals a fully drawn one (Right and Left redraw
  // every line).
  ListerRun fresh(NumberedLines(100), {key::kDown, key::kRight, key::kLeft});
  EXPECT_EQ(DumpText(k.Shot(1), 0, 0, 79, 24), DumpText(fresh.kit.Shot(3), 0, 0, 79, 24));
  EXPECT_EQ(DumpAttrs(k.Shot(1), 0, 0, 79, 24), DumpAttrs(fresh.kit.Shot(3), 0, 0, 79, 24));
}

TEST(RunLister, EveryRunStartsWithTheFirstPage) {
  ScreenKit kit({key::kEnd, key::kEsc, key::kDown});
  kit.WriteHostFile("T.TXT", NumberedLines(100));
  Lister lister(kit.ui, kit.fs);
  lister.RunLister(kPath);
  lister.RunLister(kPath);
  // Shot 2 is the second run's first drawing; the Down after it scrolls
  // from there.
  EXPECT_EQ(TextRow(kit.Shot(2), 1), " Zeile 0");
  EXPECT_EQ(TextRow(kit.Shot(3), 1), " Zeile 1");
}

TEST(RunLister, EmptyFileShowsOneEmptyLine) {
  ListerRun run("", {key::kF1});
  EXPECT_EQ(run.lister.count(), 1);
  EXPECT_EQ(run.lister.bytes_used(), 1);
  EXPECT_EQ(Row(run.kit.Shot(0), 0), " VELK V 1.50    1       liste: C:\\T.TXT tof");
}

TEST(RunLister, StopsAtTwoThousandLinesWithANotice) {
  struct Case {
    int lines;
    bool notice;
    int count;
  } cases[] = {{2500, true, 2000}, {2000, true, 2000}, {1999, false, 1999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ListerRun run(NumberedLines(c.lines), {key::kEnter, key::kEnd});
    EXPECT_EQ(run.lister.count(), c.count);
    const ScreenKit& k = run.kit;
    bool box = ScreenHas(k.Shot(0), "nur die ersten 2000 Zeilen der Datei gelesen");
    EXPECT_EQ(box, c.notice);
    if (c.notice) {
      // The key that closed the box; the lister then shows what was read.
      EXPECT_EQ(TextRow(k.Shot(1), 1), " Zeile 0");
      EXPECT_EQ(TextRow(k.Shot(2), 23), " Zeile 1999");
    }
  }
}

TEST(RunLister, ShortHeapStopsLoadingEarly) {
  // The lister's own window costs one screen copy; loading stops once less
  // than three screen copies are free.
  const int64_t heap = 4000 + 24 + 3 * 4000 + 100;
  ListerRun run(NumberedLines(500), {key::kEnter, key::kF1, key::kEnter}, 25, heap);
  const int count = run.lister.count();
  // "Zeile 0" .. "Zeile 9" take 8 bytes each, "Zeile 10" on 9: after
  // thirteen lines (107 bytes) less than the reserve is left.
  EXPECT_EQ(count, 13);
  EXPECT_EQ(run.lister.bytes_used(), 107);
  const ScreenKit& k = run.kit;
  EXPECT_TRUE(ScreenHas(k.Shot(0), "nur die ersten 13 Zeilen der Datei gelesen"));
  // The key help reports the figures; its window takes another copy.
  const Screen& help = k.Shot(2);
  EXPECT_EQ(Row(help, 1).find(" \u2554\u2550\u2550\u2550 Tastenbelegung: "), 0u);
  EXPECT_EQ(HelpLine(help, 13), " 107 Bytes durch den Text besetzt!");
  EXPECT_EQ(HelpLine(help, 14), " " + std::to_string(12100 - 107 - 4024) + " Bytes frei");
  EXPECT_EQ(run.kit.heap.FreeBytes(), heap);  // everything given back at Esc
}

TEST(RunLister, KeyHelpLines) {
  ListerRun run(NumberedLines(5), {key::kF1, 'x'});
  const Screen& s = run.kit.Shot(1);
  EXPECT_EQ(HelpLine(s, 4), "  ESC => Lister verlassen");
  EXPECT_EQ(HelpLine(s, 5),
            "    \u2191 => Zeile hoch                       \u2193 => Zeile runter");
  EXPECT_EQ(HelpLine(s, 8), " Pos1 => Dateianfang  ( tof )          Ende => Dateiende  ( eof )");
  EXPECT_EQ(HelpLine(s, 11), "    S => erneut suchen");
  EXPECT_EQ(HelpLine(s, 13), " 40 Bytes durch den Text besetzt!");
  EXPECT_EQ(HelpLine(s, 14), " " + std::to_string(run.kit.heap.LargestBlock() - 2 * (4000 + 24) - 40) +
                            " Bytes frei");
  EXPECT_EQ(HelpLine(s, 15), " 5 von maximal 2000 Zeilen gelesen!");
  // After the help the screen is the lister's again.
  EXPECT_EQ(DumpText(run.kit.Shot(2), 0, 0, 79, 24), DumpText(run.kit.Shot(0), 0, 0, 79, 24));
}

TEST(RunLister, EscRestoresTheScreenAndEmptyPathShowsNothing) {
  ScreenKit kit({key::kEsc});
  kit.WriteHostFile("T.TXT", NumberedLines(3));
  kit.console.screen().Put(5, 5, 'Q', 0x47);
  const std::string before = DumpText(kit.console.screen(), 0, 0, 79, 24);
  Lister lister(kit.ui, kit.fs);
  lister.RunLister(PString());
  EXPECT_EQ(kit.Shots(), 0u);
  lister.RunLister(kPath);
  EXPECT_EQ(kit.Shots(), 1u);
  EXPECT_EQ(DumpText(kit.console.screen(), 0, 0, 79, 24), before);
  EXPECT_EQ(kit.console.screen().At(5, 5).attr, 0x47);
  EXPECT_EQ(kit.ui.windows.Depth(), 0u);
}

TEST(RunLister, MissingFileIsARunTimeError) {
  ScreenKit kit;
  Lister lister(kit.ui, kit.fs);
  try {
    lister.RunLister("C:\\FEHLT.TXT");
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kRunTimeError);
    EXPECT_EQ(end.error_number, 2);
  }
}

TEST(RunLister, TerminalSizedListerUsesTheWholeScreenAndFollowsResizes) {
  ScreenKit kit;
  std::string text;
  for (int i = 0; i < 100; ++i) {
    std::string line = "Zeile " + std::to_string(i) + " ";
    while (line.size() < 150) line += static_cast<char>('a' + line.size() % 26);
    text += line + "\r\n";
  }
  kit.WriteHostFile("T.TXT", text);
  kit.UseTerminal(120, 40);
  kit.AddKeys({key::kEnd});
  kit.AddResize(80, 24);
  kit.AddKeys({key::kHome});
  kit.AddResize(120, 50);
  kit.AddKeys({key::kEnd, key::kEsc});
  Lister lister(kit.ui, kit.fs);
  lister.RunLister(kPath);
  ASSERT_EQ(kit.Shots(), 6u);

  auto line = [&text](int i) {
    size_t at = 0;
    for (int k = 0; k < i; ++k) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\r', at) - at);
  };
  auto thumb = [](const Screen& s) {
    for (int r = 1; r < s.Rows() - 1; ++r)
      if (s.At(s.Columns() - 1, r).ch == '#') return r;
    return -1;
  };
  struct Shot {
    size_t shot;
    int columns, rows;
    int top;
    int thumb_row;
    const char* note;
  } shots[] = {
      {0, 120, 40, 0, 1, "120 x 40: 38 lines of 118 characters, the bar in column 120"},
      {1, 120, 40, 62, 38, "End: the last line on the last text line"},
      {2, 80, 24, 62, 17, "80 x 24: the same top, 22 lines of 78 characters"},
      {3, 80, 24, 0, 1, "Home"},
      {4, 120, 50, 0, 1, "120 x 50 from the top"},
      {5, 120, 50, 52, 48, "End on 48 lines"},
  };
  for (const Shot& x : shots) {
    SCOPED_TRACE(x.note);
    const Screen& s = kit.Shot(x.shot);
    ASSERT_EQ(s.Columns(), x.columns);
    ASSERT_EQ(s.Rows(), x.rows);
    EXPECT_EQ(Row(s, 0).substr(0, 17), " VELK V 1.50 " + RightAligned(x.top + 1, 4));
    const int shown = x.columns - 2;
    EXPECT_EQ(DumpText(s, 0, 1, x.columns - 2, 1), " " + line(x.top).substr(0, static_cast<size_t>(shown)));
    EXPECT_EQ(DumpText(s, 0, x.rows - 2, x.columns - 2, x.rows - 2),
              " " + line(x.top + x.rows - 3).substr(0, static_cast<size_t>(shown)));
    for (int r = 1; r <= x.rows - 2; ++r) {
      EXPECT_EQ(s.At(x.columns - 1, r).ch, r == x.thumb_row ? '#' : 186) << r;
    }
    EXPECT_EQ(thumb(s), x.thumb_row);
    EXPECT_EQ(Row(s, x.rows - 1), "Command\u25BA");
    EXPECT_EQ(s.CursorRow(), x.rows - 1);
  }
}

TEST(RunLister, TallScreenUsesAllLines) {
  ListerRun run(NumberedLines(100), {key::kPgDn, key::kEnd}, 50);
  EXPECT_EQ(TextRow(run.kit.Shot(0), 48), " Zeile 47");
  EXPECT_EQ(Row(run.kit.Shot(0), 49), "Command\u25BA");
  EXPECT_EQ(TextRow(run.kit.Shot(1), 1), " Zeile 47");
  EXPECT_EQ(run.lister.top(), 100 - 48);
  EXPECT_EQ(ThumbRow(run.kit.Shot(2)), 48);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(RunLister, OneLineScrollIsCheapOnTheTerminal) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "Zeile " + std::to_string(i) + ": de QQ1ABC, Rundspruch ueber den Stand der Digipeater im Gebiet Nord\r\n";
  std::vector<int> keys(30, key::kDown);
  for (int i = 0; i < 10; ++i) keys.push_back(key::kUp);
  ListerRun run(text, keys);
  const testing::ScreenKit& k = run.kit;
  const size_t full = testing::RenderedBytes(Screen(80, 25), k.Shot(0));
  for (size_t i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(k.MovesAt(i + 1).size(), 1u);
    const size_t n = testing::RenderedBytes(k.Shot(i), k.Shot(i + 1), k.MovesAt(i + 1));
    EXPECT_LE(n, 200u);
    EXPECT_LT(n * 8, full);  // far from a repaint
  }
}

}  // namespace
}  // namespace velk
