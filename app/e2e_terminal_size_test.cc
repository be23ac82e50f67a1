// The screen on the terminal it is given (RESOLOUTION "AUTO", the example
// installation's value): an 80 x 24 terminal shows every page whole, a
// tall and wide one is used to its last row and column, and a resize
// draws the page anew for the new size.
#include "tests/testing.h"

namespace velk::testing {
namespace {

const std::string kKeyLine = " Enter Liste  Tab Befehle  / Suche  Leertaste markieren  ^A/^U alle  Esc Ende";

// The row as wide as the terminal: text, then blanks.
std::string Padded(const std::string& text, int columns) {
  return text + std::string(static_cast<size_t>(columns) - text.size(), ' ');
}

TEST(TerminalSizeEndToEnd, BoardMenuOnEightyByTwentyFourAndResized) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  for (const char* b : {"ALLE", "DX", "SAT"}) inst.MakeDirC(std::string("MAIL/") + b);
  PtySession p(inst.Options({}, 24, 80));
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  EXPECT_EQ(p.RowText(23), Padded(kKeyLine, 80));
  EXPECT_EQ(p.terminal().AttrAt(0, 23), kColors.StatusColor);
  EXPECT_EQ(p.terminal().AttrAt(79, 23), kColors.StatusColor);
  EXPECT_EQ(p.terminal().AttrAt(0, 22), kColors.TextColor);
  EXPECT_FALSE(p.terminal().Contains("Terminal zu klein"));
  EXPECT_EQ(p.RowText(0).substr(0, 33), " VELK V 1.50" + std::string(11, ' ') + "3 Rubriken");
  Keys(p, {"Right"});

  // Taller and wider: the key line goes to the last row, the status line
  // reaches the last column; the cursor stays on its board.
  p.Resize(40, 120);
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  EXPECT_EQ(p.RowText(39), Padded(kKeyLine, 120));
  EXPECT_EQ(p.terminal().AttrAt(119, 39), kColors.StatusColor);
  EXPECT_EQ(p.terminal().AttrAt(119, 0), kColors.StatusColor);
  EXPECT_EQ(p.RowText(23), std::string(120, ' '));
  EXPECT_EQ(p.terminal().AttrAt(0, 23), kColors.TextColor);
  EXPECT_EQ(p.terminal().AttrAt(19, 2), kColors.CursorTextColor) << "DX, the second board";

  // Smaller than 80 x 24: the screen keeps 80 x 24 and says so.
  p.Resize(20, 70);
  ASSERT_TRUE(Idle(p));
  EXPECT_TRUE(p.terminal().Contains(" Terminal zu klein: VELK braucht 80 x 24 Zeichen, hier 70 x 20"));

  p.Resize(24, 80);
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(p.RowText(23), Padded(kKeyLine, 80));
  EXPECT_FALSE(p.terminal().Contains("Terminal zu klein"));
  Keys(p, {"Right"});
  EXPECT_EQ(p.terminal().AttrAt(34, 2), kColors.CursorTextColor) << "SAT";
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
}

// Sixty mails filed into ALLE, then the board menu: the message list of a
// 120 x 40 terminal shows 38 of them and the longer subjects in full; the
// lister uses the width too; a resize inside the lister redraws it and,
// once it is left, the list.
TEST(TerminalSizeEndToEnd, MessageListAndListerOnATallWideTerminal) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  std::string capture;
  for (int m = 1; m <= 60; ++m) {
    std::string title = "Nachricht " + std::to_string(m) + " ";
    title += std::string(75 - title.size(), '-');  // 75 characters: more than 60
    capture += "QQ2XYZ > ALLE 12.03.94 18:22 3 Zeilen\r\nTitel: " + title + "\r\n" +
               "Hallo " + std::to_string(m) + " " + std::string(100, '=') + "|\r\nQQ1ABC de QQ0BOX>\r\n";
  }
  inst.WriteC("CAPTURES/ALLE.TXT", capture);
  PtySession p(inst.Options({"X", "C:\\CAPTURES\\ALLE.TXT"}, 40, 120));
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  EXPECT_EQ(p.RowText(39), Padded(kKeyLine, 120));
  Keys(p, {"Enter"});

  int listed = 0;
  for (int row = 1; row <= 38; ++row) listed += p.RowText(row).starts_with("QQ2XYZ Nachricht ");
  EXPECT_EQ(listed, 38);
  EXPECT_GE(listed, 35);
  EXPECT_EQ(p.RowText(38).substr(0, 20), "QQ2XYZ Nachricht 38 ");
  EXPECT_EQ(p.RowText(39).substr(0, 10), "Command\u25BA");
  // The whole subject, then the file name.
  EXPECT_EQ(p.RowText(1).substr(7, 75 + 5), "Nachricht 1 " + std::string(63, '-') + "     ");
  EXPECT_EQ(p.RowText(1).substr(87, 8), "ALLE.001");
  EXPECT_EQ(p.terminal().AttrAt(119, 1), kColors.CursorMarkedTextColor);

  // The lister: the message's long line shows 118 characters.
  Keys(p, {"Enter"});
  EXPECT_TRUE(p.RowText(0).starts_with(" VELK V 1.50    1       liste: "));
  const std::string hallo = " Hallo 1 " + std::string(100, '=') + "|";
  EXPECT_EQ(p.RowText(3).substr(0, hallo.size()), hallo);
  EXPECT_EQ(p.RowText(39).substr(0, 10), "Command\u25BA");

  // Resized in the lister: drawn for 80 x 24 (78 characters of the line).
  p.Resize(24, 80);
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  EXPECT_EQ(p.RowText(3), hallo.substr(0, 79) + " ");
  EXPECT_EQ(p.RowText(23).substr(0, 10), "Command\u25BA");
  EXPECT_FALSE(p.terminal().Contains("Terminal zu klein"));
  // Back in the list: drawn for 80 x 24, 22 messages, the cursor on the
  // first.
  Keys(p, {"Esc"});
  EXPECT_EQ(p.RowText(22).substr(0, 20), "QQ2XYZ Nachricht 22 ");
  EXPECT_EQ(p.RowText(23).substr(0, 10), "Command\u25BA");
  EXPECT_EQ(p.RowText(1).substr(7, 61), "Nachricht 1 " + std::string(48, '-') + "A");
  EXPECT_EQ(p.terminal().AttrAt(0, 1), kColors.CursorMarkedTextColor);
  Keys(p, {"Esc"});
  EXPECT_EQ(p.RowText(23), Padded(kKeyLine, 80));
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
}

// A terminal without colours (vt100), or NO_COLOR: not one colour
// sequence; marks, the selection bar and the status lines in reverse video.
TEST(TerminalSizeEndToEnd, NoColourSequencesWithoutColours) {
  VELK_E2E_NEED_BINARY();
  struct Case {
    const char* term;
    const char* no_color;  // nullptr: not set
  } cases[] = {{"vt100", nullptr}, {"xterm-256color", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Installation inst;
    inst.UseExampleConfig();
    inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/BOX1203.TXT");
    inst.MakeDirC("MAIL/AAA");  // a board without new mail, not marked
    PtyOptions o = inst.Options({"X", "C:\\CAPTURES\\BOX1203.TXT"}, 24, 80);
    for (auto& [name, value] : o.env) {
      if (name == "TERM") value = c.term;
    }
    if (c.no_color != nullptr) o.env.emplace_back("NO_COLOR", c.no_color);
    PtySession p(o);
    ASSERT_TRUE(Idle(p)) << p.ScreenText();
    EXPECT_EQ(p.RowText(23), Padded(kKeyLine, 80));
    const auto& t = p.terminal();
    EXPECT_EQ(t.AttrAt(0, 23), 0x70) << "the key line";
    EXPECT_EQ(t.AttrAt(0, 0), 0x70) << "the status line";
    EXPECT_EQ(t.AttrAt(4, 2), 0x07) << "AAA: plain";
    EXPECT_EQ(t.AttrAt(0, 2), 0x07) << "text";
    EXPECT_EQ(t.AttrAt(19, 2) & 0x70, 0x70) << "the cursor on ALLE, marked by the filing";
    Keys(p, {"Left"});
    EXPECT_EQ(t.AttrAt(19, 2), 0x70) << "ALLE marked: reverse video";
    EXPECT_EQ(t.AttrAt(4, 2) & 0x70, 0x70) << "the cursor on AAA";
    Keys(p, {"Right", "Enter"});
    EXPECT_EQ(t.AttrAt(0, 1) & 0x70, 0x70) << "the selection bar";
    EXPECT_EQ(t.AttrAt(0, 23), 0x70) << "the command line";
    Keys(p, {"Esc"});
    p.TypeKey("Esc");
    ASSERT_ENDED_CLEANLY(p);
    EXPECT_FALSE(velk::testing::SetsAColour(p.Output()));
    EXPECT_NE(p.Output().find("\x1b[7m"), std::string::npos) << "reverse video";
  }
}

}  // namespace
}  // namespace velk::testing
