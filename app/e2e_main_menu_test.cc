// The main menu in a real terminal, from an installation without boards:
// it opens at once; a capture picked in the file selection is filed, and
// the board menu after the main menu shows the new boards marked; then a
// monitor capture is split and a file listed, each picked the same way.
// (A typed name that does not exist: StartupEndToEnd's end with windows
// open.)
#include "tests/testing.h"
#include "boards/board_list.h"

namespace velk::testing {
namespace {

TEST(MainMenuEndToEnd, EveryCommandOnAPickedFileFromAnEmptyInstallation) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/BOX1203.TXT");
  inst.CopyExample("monitor/CHANNEL1.MON", "CAPTURES/CHANNEL1.MON");
  inst.CopyExample("captures/GATE0512.TXT", "CAPTURES/GATE0512.TXT");
  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(p.RowText(0).substr(0, 33), " VELK V 1.50       " "    0 Rubriken");
  const std::string first_item = "\u2551   Nachricht hinzuf\u00fcgen ";
  EXPECT_EQ(CellsAs(p, 34, 4, first_item), first_item);
  const std::string last_item = "\u2551   \u00dcber ?";
  EXPECT_EQ(CellsAs(p, 34, 9, last_item), last_item);

  // x: the file selection, in the directory velk was started in.  Only
  // drive C is there (no other VELK_DRIVE_ variable).
  Keys(p, {"x"});
  const std::string heading = "Verzeichnis:  C:\\  6 Eintr\u00e4ge  0 Bytes ";
  EXPECT_EQ(CellsAs(p, 3, 3, heading), heading);
  EXPECT_EQ(Cells(p, 3, 5, 36), "<Laufwerk C: >     CAPTURES    <Dir>");
  EXPECT_FALSE(p.terminal().Contains("<Laufwerk A")) << p.ScreenText();
  EXPECT_FALSE(p.terminal().Contains("<Laufwerk D"));
  Keys(p, {"Right", "Enter"});
  EXPECT_TRUE(p.terminal().Contains("Verzeichnis:  C:\\CAPTURES  6 Eintr\u00e4ge  "));
  const std::string entries = "<Laufwerk C: >     .           <Dir>  ..          <Dir>  BOX1203.TXT ";
  EXPECT_EQ(CellsAs(p, 3, 5, entries), entries);
  Keys(p, {"Right", "Right", "Right", "Enter"});  // BOX1203.TXT
  EXPECT_FALSE(p.terminal().Contains("Dateiauswahl"));
  EXPECT_TRUE(p.terminal().Contains("Nachrichten extrahieren"));
  EXPECT_EQ(inst.ListC("MAIL"), (std::vector<std::string>{"ALLE", "TECHNIK"}));

  // Esc: the board menu, with the new boards marked.
  Keys(p, {"Esc"});
  EXPECT_FALSE(p.terminal().Contains("Nachrichten extrahieren"));
  EXPECT_EQ(p.RowText(0).substr(0, 33), " VELK V 1.50       " "    2 Rubriken");
  const std::string boards = "    ALLE" + std::string(11, ' ') + "TECHNIK" + std::string(5, ' ');
  EXPECT_EQ(CellsAs(p, 0, 2, boards), boards);
  for (int col : {4, 19}) {
    const uint8_t a = p.terminal().AttrAt(col, 2);
    EXPECT_TRUE(a == kColors.MarkedTextColor || a == kColors.CursorMarkedTextColor) << col << ": " << int{a};
  }

  // Tab, M: the directory is where the dialog was left; the monitor
  // capture is split.
  Keys(p, {"Tab", "M"});
  EXPECT_TRUE(p.terminal().Contains("Verzeichnis:  C:\\CAPTURES  6 Eintr\u00e4ge  "));
  Keys(p, {"Right", "Right", "Right", "Right", "Enter"});  // CHANNEL1.MON
  EXPECT_TRUE(p.terminal().Contains("Monitormitschnitt splitten"));
  EXPECT_EQ(inst.ListC("QSO"), (std::vector<std::string>{"QQ1ABC.1", "QQ2BBS.1", "QQ3DEF.1", "QQ4NOD.1"}));

  // L: the lister on the picked file, Esc back to the menu.
  Keys(p, {"l", "Right", "Right", "Right", "Right", "Right", "Enter"});  // GATE0512.TXT
  EXPECT_TRUE(p.terminal().Contains("liste: C:\\CAPTURES\\GATE0512.TXT"));
  EXPECT_EQ(Cells(p, 0, 1, 24), " *** Connected to QQ0GAT");
  Keys(p, {"Esc"});
  EXPECT_TRUE(p.terminal().Contains("Datei Listen"));
  Keys(p, {"Esc"});
  EXPECT_TRUE(p.terminal().Contains("2 Rubriken"));
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);

  BoardList expected;
  expected.entries = {{"ALLE", 1}, {"TECHNIK", 1}};
  EXPECT_EQ(inst.ReadC("VELK/INDEX/VELK.RUB"), EncodeBoardFile(expected));
  EXPECT_EQ(inst.ListC("CAPTURES").size(), 3u) << "DELETE-X and DELETE-M are off";
}

// The file selection on directories out of the ordinary: names that are
// no UTF-8 or hold characters CP437 lacks (shown in a lossless form and
// opened), a name longer than an item, more entries than the list holds.
TEST(MainMenuEndToEnd, FileSelectionOnOddDirectories) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("ODD/Gr\xFC\xDF.txt", "Latin-1 im Namen\r\n");
  inst.WriteC("ODD/\u20ACuro.txt", "Euro im Namen\r\n");
  inst.WriteC("ODD/" + std::string(60, 'N') + ".TXT", "langer Name\r\n");
  for (int i = 100; i < 550; ++i) inst.WriteC("VIEL/F" + std::to_string(i) + ".TXT", "x");
  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p));
  Keys(p, {"l", "Right", "Right", "Right", "Enter"});  // C:\ODD
  EXPECT_EQ(CellsAs(p, 3 + 3 * 19, 5, "%E2%82%ACuro.txt "), "%E2%82%ACuro.txt ");
  const std::string row2 = "Gr%FC%DF.txt       NNNNNNNNNNNNNNNNN  <Eingabe>";
  EXPECT_EQ(CellsAs(p, 3, 6, row2), row2);
  Keys(p, {"Right", "Right", "Right", "Right", "Enter"});
  EXPECT_TRUE(p.terminal().Contains("liste: C:\\ODD\\Gr%FC%DF.txt"));
  EXPECT_EQ(Cells(p, 0, 1, 17), " Latin-1 im Namen");
  Keys(p, {"Esc", "l", "Right", "Right", "Right", "Right", "Right", "Enter"});
  EXPECT_EQ(Cells(p, 0, 1, 12), " langer Name");
  Keys(p, {"Esc", "l", "Right", "Right", "Enter"});  // ..
  Keys(p, {"Right", "Right", "Right", "Right", "Right", "Right", "Enter"});  // C:\VIEL
  EXPECT_TRUE(p.terminal().Contains("Verzeichnis:  C:\\VIEL  399 Eintr\u00e4ge  396 Bytes"));
  EXPECT_EQ(p.terminal().CharAt(2, 21), U'\u255A') << "the window ends three rows above the bottom";
  Keys(p, {"End"});
  // 1 drive, ".", ".." and 396 of the 450 files, then "<Eingabe>".
  const std::string last = "F493.TXT           F494.TXT           F495.TXT           <Eingabe>";
  EXPECT_EQ(CellsAs(p, 3, 19, last), last);
  Keys(p, {"Esc"});
  p.TypeKey("Esc");  // no boards: the end
  ASSERT_ENDED_CLEANLY(p);
}

}  // namespace
}  // namespace velk::testing
