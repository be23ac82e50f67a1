// X on the example captures in a real terminal, without /QUIT: the mails
// are filed and the board menu follows, five boards to a row, the boards
// with new mail marked; the menu's keys, and the marks saved at its end.
#include "tests/testing.h"
#include "boards/board_list.h"

namespace velk::testing {
namespace {

// Board i's first cell in the menu (0-based column and row).
int Col(int i) { return 4 + 15 * ((i - 1) % 5); }
int Row(int i) { return 2 + (i - 1) / 5; }

TEST(FilingMenuEndToEnd, CapturesFiledThenTheBoardMenuAndItsKeys) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  for (const char* f : {"BOX1203.TXT", "GATE0512.TXT", "PBX0305.TXT"}) {
    inst.CopyExample(std::string("captures/") + f, std::string("CAPTURES/") + f);
  }
  for (const char* b : {"BAKE", "CQ", "EME"}) inst.MakeDirC(std::string("MAIL/") + b);  // no new mail
  PtySession p(inst.Options({"x", "c:\\captures\\*.txt"}));
  ASSERT_TRUE(Idle(p)) << p.ScreenText();

  EXPECT_EQ(p.RowText(0).substr(0, 33), " VELK V 1.50       " "    7 Rubriken");
  auto row = [](std::vector<std::string> names) {
    std::string r(4, ' ');
    for (const std::string& n : names) r += n + std::string(15 - n.size(), ' ');
    return r + std::string(80 - r.size(), ' ');
  };
  EXPECT_EQ(p.RowText(2), row({"ALLE", "BAKE", "CQ", "DX", "EME"}));
  EXPECT_EQ(p.RowText(3), row({"SAT", "TECHNIK"}));
  auto attr = [&p](int i) { return p.terminal().AttrAt(Col(i), Row(i)); };
  // The cursor on the board of the last mail filed (DX, board 4).
  const std::vector<uint8_t> after_filing = {kColors.MarkedTextColor, kColors.TextColor,
                                             kColors.TextColor,       kColors.CursorMarkedTextColor,
                                             kColors.TextColor,       kColors.MarkedTextColor,
                                             kColors.MarkedTextColor};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(attr(i), after_filing[static_cast<size_t>(i - 1)]) << i;
  EXPECT_EQ(p.terminal().AttrAt(Col(4) + 11, Row(4)), kColors.CursorMarkedTextColor) << "padded to 12";

  struct Step {
    const char* key;
    int cursor;  // board under the cursor afterwards
    int bells;   // beeps so far
  };
  const Step steps[] = {
      {"Down", 4, 1},   // 4 + 5 > 7: stays, beeps
      {"Left", 3, 1},   {"Left", 2, 1},  {"Down", 7, 1}, {"Up", 2, 1},
      {"s", 6, 1},      // the first board beginning with S
      {"x", 7, 1},      // none begins with X: the last board
      {"Right", 7, 2},  // past the end: beeps
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    Keys(p, {s.key});
    const uint8_t expected =
        s.cursor == 2 || s.cursor == 3 ? kColors.CursorTextColor : kColors.CursorMarkedTextColor;
    EXPECT_EQ(attr(s.cursor), expected);
    EXPECT_EQ(p.terminal().Bells(), s.bells);
  }
  Keys(p, {"Ctrl-U"});
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(attr(i), kColors.TextColor) << i;
  EXPECT_EQ(attr(7), kColors.CursorTextColor);
  Keys(p, {"Ctrl-A"});
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(attr(i), kColors.MarkedTextColor) << i;
  Keys(p, {"Space", "Left"});
  EXPECT_EQ(attr(7), kColors.TextColor);
  EXPECT_EQ(attr(6), kColors.CursorMarkedTextColor);
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);

  BoardList expected;
  expected.entries = {{"ALLE", 1}, {"BAKE", 1}, {"CQ", 1}, {"DX", 1}, {"EME", 1}, {"SAT", 1}, {"TECHNIK", 0}};
  EXPECT_EQ(inst.ReadC("VELK/INDEX/VELK.RUB"), EncodeBoardFile(expected));
  EXPECT_EQ(inst.ListC("MAIL/ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002", "ALLE.003"}));
  EXPECT_EQ(inst.ListC("MAIL/BAKE"), std::vector<std::string>{});
  EXPECT_EQ(inst.ListC("CAPTURES").size(), 3u) << "DELETE-X is off";
}

// X on a terminal with the board list full: the window names the board
// and its limit, a box the rest file, and after a key the board menu shows
// the board that got mail.
TEST(FilingMenuEndToEnd, AFullBoardListIsShownInTheWindowAndABox) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/BOX1203.TXT");
  for (int i = 0; i < 199; ++i) inst.MakeDirC("MAIL/B" + std::to_string(1000 + i));
  inst.MakeDirC("MAIL/ALLE");
  PtySession p(inst.Options({"X", "C:\\CAPTURES\\BOX1203.TXT"}, 24, 80));
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  EXPECT_TRUE(p.terminal().Contains("\u2551 1 Nachricht zur\u00fcckgestellt: Rest in C:\\CAPTURES\\BOX1203.TXT.REST \u2551"))
      << p.ScreenText();
  EXPECT_TRUE(p.terminal().Contains("\u2551zu viele Rubriken!  200 maximal!  Rubrik TECHNIK: Rest in C\u2551"))
      << p.ScreenText();
  EXPECT_EQ(p.terminal().Bells(), 1);
  Keys(p, {"Enter"});
  EXPECT_EQ(p.RowText(0).substr(0, 33), " VELK V 1.50       " "  200 Rubriken");
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
  EXPECT_EQ(inst.ReadC("CAPTURES/BOX1203.TXT.REST").substr(0, 16), "QQ3DEF > TECHNIK");
  EXPECT_FALSE(inst.ExistsC("MAIL/TECHNIK"));
}

// A long X in an 80 x 24 terminal: the filing window reaches the screen
// while the capture is being filed, not only when it is done.  About 14 MB: forty
// mails of the NORDBOX layout, each ended by the mailbox's prompt and
// followed by lines that belong to no mail.
TEST(FilingMenuEndToEnd, TheWindowIsOnTheScreenWhileALongCaptureIsFiled) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  std::string capture;
  for (int m = 1; m <= 40; ++m) {
    const std::string title = m == 1 ? "Erste Mail" : m == 40 ? "Letzte Mail" : "Mail " + std::to_string(m);
    capture += "QQ2XYZ > TEST" + std::to_string(m % 4) + " 12.03.94 18:22 3 Zeilen\r\nTitel: " + title +
               "\r\nHallo\r\nQQ1ABC de QQ0BOX>\r\n";
    if (m == 40) break;
    for (int i = 0; i < 5000; ++i) {
      capture += "Eine Zeile ausserhalb jeder Mail, nur damit die Mitschrift lang wird\r\n";
    }
  }
  inst.WriteC("CAPTURES/LANG.TXT", capture);
  PtySession p(inst.Options({"X", "C:\\CAPTURES\\LANG.TXT", "/QUIT"}, 24, 80));
  ASSERT_TRUE(p.WaitExit(60000));
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_RESTORED(p);
  using velk::testing::VirtualTerminal;
  // (the spinner turns in the title's second blank)
  auto window = [](const VirtualTerminal& vt) {
    return vt.Contains(" extrakiere: C:\\CAPTURES\\LANG.TXT \u2550") && vt.Contains(" CALL: QQ1ABC \u2550");
  };
  EXPECT_TRUE(SeenInOutput(p, [&](const VirtualTerminal& vt) {
    return window(vt) && vt.Contains("Nachrichtenname: Erste Mail") && !vt.Contains("Letzte Mail");
  })) << "the window while the first mails were filed";
  EXPECT_TRUE(SeenInOutput(p, [&](const VirtualTerminal& vt) {
    return window(vt) && vt.Contains("Nachrichtenname: Letzte Mail");
  })) << "the window as it closed";
  EXPECT_FALSE(SeenInOutput(p, "Terminal zu klein"));
  size_t filed = 0;
  for (const char* b : {"TEST0", "TEST1", "TEST2", "TEST3"}) filed += inst.ListC(std::string("MAIL/") + b).size();
  EXPECT_EQ(filed, 40u);
}

}  // namespace
}  // namespace velk::testing
