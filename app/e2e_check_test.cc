// "velk CHECK" run as a user runs it, headless: the findings on standard
// output with the file's path and line, the exit code, the file found as
// at start or named as typed, and nothing written anywhere.
#include "tests/testing.h"

namespace velk::testing {
namespace {

// Lines holding ": error: ".
int ErrorLines(const std::string& out) {
  int n = 0;
  for (size_t at = out.find(": error: "); at != std::string::npos; at = out.find(": error: ", at + 1)) ++n;
  return n;
}

TEST(CheckHeadless, FindingsWithTheirLinesAndNothingWritten) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.WriteConfig(
      "MYCAL \"QQ1ABC\"\r\n"
      "GENPATH \"C:\\MAIL\\\"\r\n"
      "INDEXPATH \"C:\\VELK\\INDEX\\\"\r\n"
      "QSOPATH \"C:\\QSO\\\"\r\n"
      "CODEPATH \"C:\\CODE\\\"\r\n"
      "EDITORPROGRAM \"/bin/sh\"\r\n"
      "PRINTPROGRAM \"/bin/sh\"\r\n"
      "BEEP \"JA\"\r\n"
      "HEADER BOX\r\n"
      "{\r\n"
      "Q00 \"%s > %s\"\r\n"
      "B00 \"%s > %q\"\r\n"
      "S00 \"%s\"\r\n"
      "N01 \"Titel: %[^~]\"\r\n"
      "D00 \"%s > %s %s\"\r\n"
      "}\r\n");
  const std::string before = TreeSnapshot(inst.root());
  const HeadlessResult r = RunHeadless(inst.Headless({"check"}));
  ASSERT_TRUE(r.started && !r.timed_out);
  EXPECT_EQ(r.exit_code, 1);
  const std::string file = inst.At("velk/VELK.CFG");
  EXPECT_EQ(r.out,
            file + ":1: error: unbekannter Schl\u00fcssel MYCAL: die Zeile wird nicht gelesen (gemeint ist wohl MYCALL)\n" +
            file + ":8: error: BEEP \"JA\": erlaubt sind \"ON\" und \"OFF\"; die Einstellung bleibt, wie sie war\n" +
            file + ":12: error: \"%q\" ist keine Umwandlung (%s, %x, %d, %[...]); es wirkt wie das Zeichen \"q\"\n" +
            file + ": error: MYCALL fehlt: VELK zeigt nur einen Hinweis, bis dort das eigene Rufzeichen steht\n"
            "velk CHECK: " + file + ": 4 Fehler, 0 Warnungen\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(TreeSnapshot(inst.root()), before) << "CHECK makes no directory and writes no file";
}

TEST(CheckHeadless, AFileNamedIsTakenAsTyped) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"EDITORPROGRAM \"vi\"", "EDITORPROGRAM \"/bin/sh\""},
                         {"PRINTPROGRAM \"lpr\"", "PRINTPROGRAM \"/bin/sh\""}});
  const std::string named = inst.At("Configs/Mein.Cfg");
  fs::create_directories(inst.At("Configs"));
  fs::copy_file(inst.At("velk/VELK.CFG"), named);
  fs::remove(inst.At("velk/VELK.CFG"));  // not the one found at start

  HeadlessResult r = RunHeadless(inst.Headless({"CHECK", named}));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "velk CHECK: " + named + " ist in Ordnung\n");

  const std::string other_case = inst.At("configs/mein.cfg");
  r = RunHeadless(inst.Headless({"CHECK", other_case}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "velk CHECK: " + other_case + " kann nicht gelesen werden: Pfad nicht gefunden\n");

  // Without a file named and none to be found: the places searched.
  r = RunHeadless(inst.Headless({"CHECK"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.find("velk: VELK.CFG nicht gefunden; gesucht in:\n"), 0u) << r.err;
}

TEST(CheckHeadless, TheStartingFileHasOneErrorUntilMyCallIsEdited) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  HeadlessOptions o = inst.Headless({"INIT"});
  // Drive C holds the home, so INIT can name directories below it.
  for (auto& [name, value] : o.env) {
    if (name == "VELK_DRIVE_C") value = inst.root();
  }
  ASSERT_EQ(RunHeadless(o).exit_code, 0);
  const std::string file = inst.At("home/.config/velk/VELK.CFG");

  o.args = {"CHECK"};
  HeadlessResult r = RunHeadless(o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ErrorLines(r.out), 1) << r.out;
  EXPECT_NE(r.out.find(file + ":9: error: MYCALL ist noch der Platzhalter QQ0ZZ"), std::string::npos) << r.out;

  std::string cfg = ReadHostFile(file);
  const size_t at = cfg.find("MYCALL \"QQ0ZZ\"");
  ASSERT_NE(at, std::string::npos);
  cfg.replace(at, 14, "MYCALL \"QQ1ABC\"");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << cfg;
  r = RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ErrorLines(r.out), 0) << r.out;
}

}  // namespace
}  // namespace velk::testing
