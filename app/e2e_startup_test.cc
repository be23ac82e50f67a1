// Start-up and the program's ends in a real terminal: the usage screen and
// the not-configured notice on the normal screen, a fatal message box, the
// run-time error report, the text modes, and the ends that must give the
// terminal back (windows open, SIGHUP, a resize, mouse and garbage input).
#include <signal.h>

#include "tests/testing.h"

namespace velk::testing {
namespace {

constexpr std::string_view kAltScreenOn = "\x1b[?1049h";

TEST(StartupEndToEnd, UsageScreenStaysOnTheNormalScreen) {
  VELK_E2E_NEED_BINARY();
  Installation inst;  // no VELK.CFG: the usage screen comes first
  PtySession p(inst.Options({"?"}));
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(Cells(p, 0, 0, 33), "VELK V 1.50    Parameter\u00fcbersicht");
  EXPECT_EQ(Cells(p, 0, 2, 20), "Aufrufm\u00f6glichkeiten:");
  EXPECT_EQ(Cells(p, 0, 22, 51), " /MYCALL[Call] startet VELK mit dem Mycall [Call]  ");
  EXPECT_EQ(p.Output().find(kAltScreenOn), std::string::npos) << "no full screen page";
  EXPECT_RESTORED(p);
  EXPECT_FALSE(inst.ExistsC("RUN-TIME.ERR"));
}

TEST(StartupEndToEnd, NotConfiguredNotice) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.WriteConfig("GENPATH \"C:\\MAIL\\\"\r\n");  // no MYCALL
  PtySession p(inst.Options({"/MYCALLQQ1ABC"}));
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(Cells(p, 0, 0, 11), "VELK V 1.50");
  EXPECT_EQ(Cells(p, 0, 3, 34), "in der Datei VELK.CFG anzupassen! ");
  EXPECT_EQ(Cells(p, 0, 6, 60), "Hinweise hierzu befinden sich in der Anleitung. ( VELK.DOC )");
  EXPECT_EQ(p.terminal().Bells(), 1);
  EXPECT_EQ(p.Output().find(kAltScreenOn), std::string::npos);
  EXPECT_RESTORED(p);
}

TEST(StartupEndToEnd, FatalMessageBoxThenTheTerminalBack) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  std::string cfg = "MYCALL \"QQ1ABC\"\r\nPROMPTS\r\n{\r\n";
  for (int i = 1; i <= 51; ++i) cfg += "P00 \"QQ" + std::to_string(i) + ">\"\r\n";
  inst.WriteConfig(cfg + "}\r\n");
  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p));
  // A 30-character text: the box from column 21, rows 10 to 12 (1-based).
  const std::string text = "zu viele Prompts!  50 maximal!";
  EXPECT_EQ(Cells(p, 20, 10, 34), "\u2551 " + text + " \u2551");
  EXPECT_EQ(p.terminal().AttrAt(22, 10), kColors.ErrorColor);
  EXPECT_EQ(p.terminal().AttrAt(21, 10), kColors.ErrorColor) << "the blank before the text";
  EXPECT_EQ(p.terminal().AttrAt(20, 10), kColors.WindowBorderColor);
  EXPECT_EQ(p.terminal().AttrAt(20, 9), kColors.WindowBorderColor);
  EXPECT_TRUE(p.terminal().AltScreen());
  EXPECT_EQ(p.terminal().Bells(), 1);
  p.Type("x");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 1);
  EXPECT_RESTORED(p);
  EXPECT_TRUE(p.terminal().Contains(text)) << "repeated on the normal screen";
}

// With /QUIT no box waits for a key (here A's notice for a file that
// cannot be opened).
TEST(StartupEndToEnd, QuitLetsNoBoxWait) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  PtySession p(inst.Options({"A", "C:\\FEHLT.TXT", "/QUIT"}));
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(p.IdleMarkers(), 0) << "no key was waited for";
  EXPECT_RESTORED(p);
}

TEST(StartupEndToEnd, MissingConfigurationIsAMessageOnTheNormalScreen) {
  VELK_E2E_NEED_BINARY();
  Installation inst;  // no VELK.CFG anywhere it is looked for
  PtySession p(inst.Options({"/LOWRES"}));
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 1);
  EXPECT_TRUE(p.terminal().Contains("velk: VELK.CFG nicht gefunden; gesucht in:")) << p.ScreenText();
  EXPECT_TRUE(p.terminal().Contains("  " + inst.At("home/.config/velk")));
  EXPECT_TRUE(p.terminal().Contains("velk INIT schreibt eine kommentierte VELK.CFG"));
  EXPECT_EQ(p.Output().find(kAltScreenOn), std::string::npos);
  EXPECT_RESTORED(p);
  EXPECT_FALSE(inst.ExistsC("RUN-TIME.ERR"));
}

// A write that fails (files limited to 16 KB) ends through the report.
TEST(StartupEndToEnd, RunTimeErrorReportForAFailingWrite) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("BIG.TXT", OneBigMailCapture(64 * 1024));
  PtySession p(UnderFileSizeLimit(inst.Options({"X", "C:\\BIG.TXT", "/DELETE"}), 32));
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  EXPECT_TRUE(p.terminal().Contains("  ExitCode: 101"));
  EXPECT_TRUE(p.terminal().Contains("   Meldung: Schreibfehler auf Diskette/Platte"));
  EXPECT_TRUE(p.terminal().Contains(std::string(51, ' ') + "[TASTE]"));
  EXPECT_FALSE(p.terminal().AltScreen()) << "the report is on the normal screen";
  // Written into the sandbox's drive C, for the owner only.
  const std::string report = inst.ReadC("RUN-TIME.ERR");
  EXPECT_EQ(report.substr(0, 47), "Im Programm ist ein Laufzeitfehler aufgetreten!");
  EXPECT_NE(report.find("    " + PtySession::VelkBinary() + " X C:\\BIG.TXT /DELETE \r\n"), std::string::npos);
  EXPECT_NE(report.find("   Meldung: Schreibfehler auf Diskette/Platte"), std::string::npos);
  EXPECT_EQ(inst.ModeC("RUN-TIME.ERR"), 0600);
  // One key ends it, no Enter needed, and it is not echoed.
  p.Type("x");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 2);
  EXPECT_FALSE(p.terminal().Contains("[TASTE]x"));
  EXPECT_RESTORED(p);
  EXPECT_TRUE(inst.ExistsC("BIG.TXT")) << "the capture is kept";
}

TEST(StartupEndToEnd, SigtermWhileTheReportWaits) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("BIG.TXT", OneBigMailCapture(64 * 1024));
  PtySession p(UnderFileSizeLimit(inst.Options({"X", "C:\\BIG.TXT"}), 32));
  ASSERT_TRUE(Idle(p));
  ASSERT_TRUE(p.terminal().Contains("[TASTE]"));
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.TermSignal(), 0);
  EXPECT_EQ(p.ExitCode(), 2);
  EXPECT_RESTORED(p);
}

// An installation with boards for the screens below.
void BoardsInstallation(const Installation& inst, std::initializer_list<std::pair<std::string, std::string>> edits = {}) {
  inst.UseExampleConfig(edits);
  for (const char* b : {"ALLE", "DX", "SAT"}) inst.MakeDirC(std::string("MAIL/") + b);
}

TEST(StartupEndToEnd, HighResolutionUsesTheTerminalsRows) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  BoardsInstallation(inst);
  struct {
    int terminal_rows;
    int used_rows;
  } rows[] = {{50, 50}, {45, 43}, {30, 25}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.terminal_rows);
    PtySession p(inst.Options({r.terminal_rows == 30 ? "/LOWRES" : "/HIGHRES"}, r.terminal_rows));
    ASSERT_TRUE(Idle(p));
    // The board menu's bottom status line is the last row used.
    EXPECT_EQ(p.terminal().AttrAt(0, r.used_rows - 1), kColors.StatusColor);
    EXPECT_EQ(p.terminal().AttrAt(79, r.used_rows - 1), kColors.StatusColor);
    EXPECT_EQ(p.terminal().AttrAt(0, r.used_rows - 2), kColors.TextColor);
    p.TypeKey("Esc");
    ASSERT_ENDED_CLEANLY(p);
  }
}

// The main menu's lister through "<Eingabe>": an umlaut typed arrives as
// its CP437 code (echoed, and the file with that name is found), F1 shows
// the lister's key help, Esc closes one screen after the other.
TEST(StartupEndToEnd, KeysArriveAsTheirCodes) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  BoardsInstallation(inst);
  inst.WriteC("Gr\u00fc\u00dfe.txt", "Viele Gr\x81\xE1" "e\r\nvom Ortsverband\r\n");
  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p));
  Keys(p, {"Tab", "l", "End", "Enter"});
  ASSERT_TRUE(p.terminal().Contains(" Dateiauswahl - Eingabe "));
  p.Type("Gr\u00fc\u00dfe.txt");
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(Cells(p, 11, 6, 10), "Gr\u00fc\u00dfe.txt ");
  Keys(p, {"Enter"});
  EXPECT_TRUE(p.terminal().Contains("liste: Gr\u00fc\u00dfe.txt"));
  EXPECT_EQ(Cells(p, 0, 1, 12), " Viele Gr\u00fc\u00dfe");
  Keys(p, {"F1"});
  EXPECT_TRUE(p.terminal().Contains(" Tastenbelegung: "));
  EXPECT_TRUE(p.terminal().Contains("ESC => Lister verlassen"));
  Keys(p, {"Esc"});
  EXPECT_FALSE(p.terminal().Contains("Tastenbelegung"));
  EXPECT_EQ(Cells(p, 0, 1, 12), " Viele Gr\u00fc\u00dfe");
  Keys(p, {"Esc"});
  EXPECT_TRUE(p.terminal().Contains("Datei Listen"));
  Keys(p, {"Esc"});
  EXPECT_FALSE(p.terminal().Contains("Datei Listen"));
  EXPECT_TRUE(p.terminal().Contains("3 Rubriken"));
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
}

// A fatal end three windows deep (board menu, main menu, the capture's
// name typed in the file selection): all closed, the terminal as before.
TEST(StartupEndToEnd, EndWithWindowsOpenGivesTheTerminalBack) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  BoardsInstallation(inst);
  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p));
  Keys(p, {"Tab", "x", "End", "Enter"});
  p.Type("C:\\FEHLT.TXT\r");
  ASSERT_TRUE(Idle(p));
  EXPECT_TRUE(p.terminal().Contains(" Quelldatei C:\\FEHLT.TXT nicht gefunden  "));
  EXPECT_TRUE(p.terminal().Contains("Nachrichten extrahieren")) << "the main menu is still open";
  p.TypeKey("Enter");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 1);
  EXPECT_RESTORED(p);
}

TEST(StartupEndToEnd, HangupInADialogEndsCleanly) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  BoardsInstallation(inst);
  {
    PtySession p(inst.Options());
    ASSERT_TRUE(Idle(p));
    Keys(p, {"Tab", "l"});
    ASSERT_TRUE(p.terminal().Contains(" Dateiauswahl "));
    p.Signal(SIGHUP);
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.TermSignal(), 0);
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_RESTORED(p);
  }
  {
    // The terminal itself goes away.
    PtySession p(inst.Options());
    ASSERT_TRUE(Idle(p));
    Keys(p, {"Tab", "l"});
    p.Hangup();
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.TermSignal(), 0);
    EXPECT_EQ(p.ExitCode(), 0);
  }
  EXPECT_FALSE(inst.ExistsC("RUN-TIME.ERR"));
}

TEST(StartupEndToEnd, ResizeInTheMiddleOfADialog) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  BoardsInstallation(inst);
  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p));
  Keys(p, {"Tab", "l"});
  for (const auto& [rows, cols] : {std::pair{12, 40}, std::pair{40, 120}, std::pair{25, 80}}) {
    SCOPED_TRACE(rows);
    p.Resize(rows, cols);
    ASSERT_TRUE(Idle(p));
    EXPECT_TRUE(p.terminal().Contains(" Dateiauswahl ")) << p.ScreenText();
    EXPECT_EQ(p.terminal().Contains("Terminal zu klein"), rows < 25) << p.ScreenText();
  }
  Keys(p, {"Right"});  // the dialog still works
  Keys(p, {"Esc"});
  EXPECT_FALSE(p.terminal().Contains(" Dateiauswahl "));
  EXPECT_TRUE(p.terminal().Contains("Datei Listen"));
  Keys(p, {"Esc"});
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
}

TEST(StartupEndToEnd, MouseStreamAndGarbageInput) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  BoardsInstallation(inst, {{"MOUSE \"OFF\"", "MOUSE \"ON\""}});
  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p));
  ASSERT_TRUE(p.terminal().Mode(1003)) << "mouse reporting on";
  std::string stream;
  for (int i = 0; i < 300; ++i) {
    stream += PtySession::MouseBytes(35, 1 + (i * 7) % 80, 1 + (i * 3) % 25);  // motion, no button
  }
  for (int i = 0; i < 20; ++i) stream += PtySession::MouseBytes(64 + (i % 2), 40, 12);  // the wheel
  // Sequences nobody sends as keys, cut ones, bytes that are no UTF-8, and
  // mouse reports out of every range.
  stream += "\x1b[999;999R\x1b[?1;2c\x1b]0;Titel\x07\x1bP1$r0m\x1b\\\x1b[1;2;3;4;5;6;7;8;9;10;11;12X";
  stream += "\xff\xfe\x80\xc3\x1b[<0;1;\x1b[<9999;99999;99999M\x1b[<64;0;0m\x1b[200~\x1b[201~";
  p.Type(stream);
  ASSERT_TRUE(Idle(p));
  EXPECT_FALSE(p.Exited());
  EXPECT_TRUE(p.terminal().Contains("3 Rubriken"));
  EXPECT_FALSE(p.terminal().Contains("Files markiert")) << "no list was opened";
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
}

}  // namespace
}  // namespace velk::testing
