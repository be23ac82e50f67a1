// M in a real terminal: the example monitor captures split into QSO
// files, the splitter's window on the way, the terminal given back; and a
// capture whose 201st QSO stops the split with its fatal box, which holds
// the window (spinner, progress bar, QSO lines) on the screen for a look.
#include "tests/testing.h"

namespace velk::testing {
namespace {

TEST(MonitorEndToEnd, ExampleCapturesIntoQsoFiles) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.CopyExample("monitor/CHANNEL1.MON", "CHANNEL1.MON");
  inst.CopyExample("monitor/BEACONS.MON", "BEACONS.MON");
  PtySession p(inst.Options({"M", "C:\\*.MON"}));
  ASSERT_ENDED_CLEANLY(p);
  // The second window's first frame may come only after its spinner has
  // turned (the first window's last frame was just shown).
  bool seen = false;
  for (const char* spinner : {" ", "\u2502", "/", "-", "\\"}) {
    seen = seen || SeenInOutput(p, std::string("\u2554\u2550\u2550\u2550 ") + spinner + " sortiere: C:\\CHANNEL1.MON \u2550");
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(SeenInOutput(p, "   sortiere: C:\\BEACONS.MON "));
  EXPECT_EQ(inst.ListC("QSO"), (std::vector<std::string>{"QQ1ABC.1", "QQ2BBS.1", "QQ3DEF.1", "QQ4NOD.1"}));
  const std::string qso = inst.ReadC("QSO/QQ1ABC.1");
  EXPECT_EQ(qso.find("Datei mit VELK V 1.50 erstellt\r\n QSO von QQ2BBS mit QQ1ABC\r\n"), 0u);
  EXPECT_NE(qso.find("\r\n#####Fehlendes Frame#####\r\n"), std::string::npos);
  EXPECT_TRUE(inst.ExistsC("CHANNEL1.MON") && inst.ExistsC("BEACONS.MON")) << "DELETE-M is off";
}

TEST(MonitorEndToEnd, TheWindowStandsUnderTheFatalBoxOfThe201stQso) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  std::string capture;
  int lines = 0;
  auto line = [&](const std::string& l) {
    capture += l + "\r\n";
    ++lines;
  };
  for (int i = 1; i <= 200; ++i) {
    line("fm QQ" + std::to_string(100 + i) + " to QQ0BBS ctl I00^ pid F0");
    line("Hallo von Nummer " + std::to_string(i));
  }
  line("fm QQ7BCN to ID ctl UI^ pid F0");  // its text is dropped
  while (capture.size() < 40000) line("Bake Bake Bake Bake Bake Bake");
  line("fm QQ999 to QQ0BBS ctl I00^ pid F0");
  const size_t position = capture.size();
  const int lines_read = lines;
  while (capture.size() < 2 * position) line("Bake Bake Bake Bake Bake Bake");
  inst.WriteC("VIELE.MON", capture);

  PtySession p(inst.Options({"M", "C:\\VIELE.MON"}));
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  EXPECT_TRUE(p.terminal().Contains(" Maximal 200 QSOs "));
  // Window (8, 6, 68, 14): the title on its top line, the spinner in the
  // title's leading blanks, the bar on its bottom line, as far as read.
  const char* const glyphs[] = {"\u2502", "/", "-", "\\"};
  const std::string spinner = glyphs[(lines_read / 10 - 1) % 4];
  EXPECT_EQ(Cells(p, 7, 5, 32), "\u2554\u2550\u2550\u2550 " + spinner + " sortiere: C:\\VIELE.MON \u2550\u2550")
      << lines_read << " lines read";
  const int fill = static_cast<int>(position * 100 / capture.size()) * 50 / 100;
  EXPECT_EQ(Cells(p, 12, 13, 50), std::string(static_cast<size_t>(fill), '#') + std::string(static_cast<size_t>(50 - fill), '.'));
  EXPECT_EQ(p.terminal().AttrAt(12, 13), kColors.TextColor);
  // The QSO lines scroll in the window (the last ones half under the box).
  EXPECT_EQ(Cells(p, 8, 8, 27), "Dateiname:C:\\QSO\\QQ0BBS.199");
  EXPECT_EQ(Cells(p, 8, 10, 18), "QSO 200  von QQ300");
  p.Type("x");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 1);
  EXPECT_RESTORED(p);
  EXPECT_EQ(inst.ListC("QSO").size(), 200u);
  EXPECT_EQ(inst.ReadC("QSO/QQ0BBS.200").find(" QSO von QQ300 mit QQ0BBS\r\n"), 32u);
  EXPECT_TRUE(inst.ExistsC("VIELE.MON"));
}

}  // namespace
}  // namespace velk::testing
