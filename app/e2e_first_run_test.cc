// A new user's first runs of velk, headless (pipes, as from a script): no
// VELK.CFG yet, command lines that do nothing, patterns that match
// nothing, directories that are missing, "velk INIT" and the first X after
// it, and a write that fails.  Each says what happened on standard error
// and ends with its exit code; only a real fault gives the report.
#include "tests/testing.h"

namespace velk::testing {
namespace {

constexpr const char* kSeeUsage = " (velk ? zeigt die Aufrufm\u00f6glichkeiten)\n";

TEST(FirstRunHeadless, MissingConfigurationNamesEveryPlaceSearched) {
  VELK_E2E_NEED_BINARY();
  Installation inst;  // VELK_HOME and the user's directory hold no VELK.CFG
  const HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\*.TXT"}));
  ASSERT_TRUE(r.started && !r.timed_out);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "velk: VELK.CFG nicht gefunden; gesucht in:\n"
                   "  " + inst.At("velk") + "\n"
                   "  " + inst.At("home/.config/velk") + "\n"
                   "  . (" + inst.At("c") + ")\n"
                   "velk INIT schreibt eine kommentierte VELK.CFG nach " + inst.At("home/.config/velk") + ".\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(inst.ExistsC("RUN-TIME.ERR"));
}

TEST(FirstRunHeadless, CommandLinesThatDoNothing) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("CAPTURES/ONE.TXT", "");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"FOO"}, std::string("velk: unbekannter Befehl \"FOO\"") + kSeeUsage},
      {{"extract", "C:\\CAPTURES\\*.TXT"}, std::string("velk: unbekannter Befehl \"extract\"") + kSeeUsage},
      {{"X"}, std::string("velk: Befehl X ohne Eingabedatei") + kSeeUsage},
      {{"m", "/QUIT"}, "velk M: keine Datei passt zu \"/QUIT\"\n"},
      {{"X", "C:\\CAPTURES\\*.CAP"}, "velk X: keine Datei passt zu \"C:\\CAPTURES\\*.CAP\"\n"},
      {{"xc", "C:\\NIRGENDS\\QQ1ABC.TXT"}, "velk XC: keine Datei passt zu \"C:\\NIRGENDS\\QQ1ABC.TXT\"\n"},
      {{"M", "C:\\MON\\*.MON", "/QUIT"}, "velk M: keine Datei passt zu \"C:\\MON\\*.MON\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const HeadlessResult r = RunHeadless(inst.Headless(c.args));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(inst.ListC("MAIL").empty());
  EXPECT_FALSE(inst.ExistsC("RUN-TIME.ERR"));
  // The usage screen, also through --help and -h.
  for (const char* help : {"?", "--help", "-h"}) {
    SCOPED_TRACE(help);
    const HeadlessResult r = RunHeadless(inst.Headless({help}));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.find("VELK V 1.50    Parameter\u00fcbersicht\n"), 0u);
    EXPECT_EQ(r.err, "");
  }
}

TEST(FirstRunHeadless, MissingDirectories) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.CopyExample("captures/BOX1203.TXT", "BOX1203.TXT");
  inst.WriteC("NOTADIR", "a file");
  struct Case {
    const char* from;
    const char* to;
    int exit_code;
    std::string err;
  } cases[] = {
      {"GENPATH \"C:\\MAIL\\\"", "GENPATH \"C:\\POST\\MAIL\\\"", 0, ""},
      {"GENPATH \"C:\\MAIL\\\"", "GENPATH \"E:\\MAIL\\\"", 1,
       "velk: GENPATH \"E:\\MAIL\\\": Laufwerk E: gibt es nicht (VELK_DRIVE_E ist nicht gesetzt)\n"},
      {"INDEXPATH \"C:\\VELK\\INDEX\\\"", "INDEXPATH \"C:\\NOTADIR\\INDEX\\\"", 1,
       "velk: INDEXPATH \"C:\\NOTADIR\\INDEX\\\" (" + inst.C("NOTADIR/INDEX") +
           ") fehlt und kann nicht angelegt werden: Zugriff auf Datei verweigert\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    inst.WriteConfig(ReadHostFile(ExamplesDir() / "VELK.CFG"));
    inst.UseExampleConfig({{c.from, c.to}});
    const HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\BOX1203.TXT", "/QUIT"}));
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (c.exit_code != 0) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.out, "");
  }
  // The first made its directories (case as written) and filed there.
  EXPECT_FALSE(inst.ListC("POST/MAIL").empty());
  EXPECT_FALSE(inst.ExistsC("RUN-TIME.ERR"));
}

// A user's first day: INIT, the notice until MYCALL is edited, then X
// files with the file as it stands; INIT again changes nothing.
TEST(FirstRunHeadless, InitThenEditMyCallThenFile) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.MakeDirC("home/Op");
  inst.CopyExample("captures/BOX1203.TXT", "home/Op/BOX1203.TXT");
  HeadlessOptions o = inst.Headless({"INIT"});
  for (auto& [k, v] : o.env) {
    if (k == "HOME") v = inst.C("home/Op");
  }
  o.env.erase(std::remove_if(o.env.begin(), o.env.end(), [](const auto& e) { return e.first == "XDG_CONFIG_HOME"; }),
              o.env.end());
  const std::string cfg_dir = inst.C("home/Op/.config/velk");
  const HeadlessResult init = RunHeadless(o);
  EXPECT_EQ(init.exit_code, 0) << init.err;
  EXPECT_EQ(init.err, "");
  EXPECT_EQ(init.out.find("VELK.CFG geschrieben: " + cfg_dir + "/VELK.CFG\n"), 0u) << init.out;
  EXPECT_NE(init.out.find("  GENPATH    C:\\home\\Op\\afu\\MAIL\\  (" + inst.C("home/Op/afu/MAIL") + ")\n"),
            std::string::npos)
      << init.out;
  EXPECT_NE(init.out.find("MYCALL statt QQ0ZZ das eigene Rufzeichen"), std::string::npos);
  for (const char* d : {"MAIL", "VELK/INDEX", "QSO", "CODE"}) {
    EXPECT_TRUE(fs::is_directory(inst.C("home/Op/afu/") + d)) << d;
  }
  const std::string written = ReadHostFile(cfg_dir + "/VELK.CFG");
  EXPECT_NE(written.find("GENPATH \"C:\\home\\Op\\afu\\MAIL\\\"\r\n"), std::string::npos);
  EXPECT_NE(written.find("MYCALL \"QQ0ZZ\"\r\n"), std::string::npos);

  // Until MYCALL is edited: the notice, nothing filed.
  o.args = {"X", "C:\\home\\Op\\BOX1203.TXT", "/QUIT"};
  HeadlessResult x = RunHeadless(o);
  EXPECT_EQ(x.exit_code, 0);
  EXPECT_NE(x.out.find("in der Datei VELK.CFG anzupassen!"), std::string::npos);
  EXPECT_TRUE(inst.ListC("home/Op/afu/MAIL").empty());

  std::string edited = written;
  edited.replace(edited.find("MYCALL \"QQ0ZZ\""), 14, "MYCALL \"QQ1ABC\"");
  std::ofstream(cfg_dir + "/VELK.CFG", std::ios::binary | std::ios::trunc) << edited;
  x = RunHeadless(o);
  EXPECT_EQ(x.exit_code, 0) << x.err;
  EXPECT_EQ(inst.ListC("home/Op/afu/MAIL"), (std::vector<std::string>{"ALLE", "TECHNIK"}));
  EXPECT_EQ(inst.ListC("home/Op/afu/VELK/INDEX"),
            (std::vector<std::string>{"ALLE.Dir", "ALLE.Lck", "TECHNIK.Dir", "TECHNIK.Lck", "VELK.RUB",
                                      "VELK.RUB.Lck"}));

  // INIT again: refused, the edited file stays as it is.
  o.args = {"init"};
  const HeadlessResult again = RunHeadless(o);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err, "velk INIT: " + cfg_dir + "/VELK.CFG gibt es schon; sie wird nicht \u00fcberschrieben\n");
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(ReadHostFile(cfg_dir + "/VELK.CFG"), edited);
}

TEST(FirstRunHeadless, InitIntoADirectoryAsTyped) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.MakeDirC("home/op");
  HeadlessOptions o = inst.Headless({"INIT", inst.C("Konfig/Neu")});
  for (auto& [k, v] : o.env) {
    if (k == "HOME") v = inst.C("home/op");
  }
  HeadlessResult r = RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::exists(inst.C("Konfig/Neu/VELK.CFG"))) << "the case as typed";
  EXPECT_FALSE(fs::exists(inst.C("KONFIG")));
  // It is not where VELK looks: the user is told how to point VELK there.
  EXPECT_NE(r.out.find("Achtung: VELK sucht dort nicht; mit VELK_HOME=" + inst.C("Konfig/Neu") +
                       " findet es die Datei."),
            std::string::npos)
      << r.out;
  // A velk.cfg in any case counts as there.
  inst.WriteC("Other/velk.cfg", "MYCALL \"QQ1ABC\"\r\n");
  o.args = {"INIT", inst.C("Other")};
  r = RunHeadless(o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(inst.ReadC("Other/velk.cfg"), "MYCALL \"QQ1ABC\"\r\n");
  EXPECT_FALSE(inst.ExistsC("Other/VELK.CFG"));
}

TEST(FirstRunHeadless, InitWritesNothingWhenItCannot) {
  VELK_E2E_NEED_BINARY();
  Installation inst;  // HOME=<tmp>/home, drive C=<tmp>/c
  HeadlessResult r = RunHeadless(inst.Headless({"INIT"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "velk INIT: HOME (" + inst.At("home") + ") liegt nicht auf Laufwerk C: (VELK_DRIVE_C = " +
                       inst.At("c") + ") - VELK.CFG wird nicht geschrieben\n");
  EXPECT_FALSE(fs::exists(inst.At("home/.config/velk")));
  EXPECT_FALSE(fs::exists(inst.At("home/afu")));

  // A directory that cannot be made (a file is in the way): no file, and
  // none of the directories either.
  inst.MakeDirC("home/op");
  inst.WriteC("BLOCK", "");
  HeadlessOptions o = inst.Headless({"INIT", inst.C("BLOCK/velk")});
  for (auto& [k, v] : o.env) {
    if (k == "HOME") v = inst.C("home/op");
  }
  r = RunHeadless(o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "velk INIT: Verzeichnis " + inst.C("BLOCK/velk") +
                       " kann nicht angelegt werden - VELK.CFG wird nicht geschrieben\n");
  EXPECT_FALSE(fs::exists(inst.C("home/op/afu")));
}

// A write that fails (files limited to 16 KB) ends through the report, the
// capture is kept although /DELETE is given, and no password reaches the
// report, the screen or standard error.
TEST(FirstRunHeadless, FailingWriteEndsThroughTheReportAndHidesSecrets) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("BIG.TXT", OneBigMailCapture(64 * 1024));
  HeadlessOptions o = UnderFileSizeLimit(inst.Headless({"X", "C:\\BIG.TXT", "/DELETE"}), 32);
  o.env.emplace_back("DATABASE_URL", "postgres://op:hunter2@db.example/mail");
  o.env.emplace_back("http_proxy", "http://u:pw4proxy@proxy:3128");
  o.env.emplace_back("VELK_MIRROR", "https://op:s3cr3t@mirror.example/velk");
  o.env.emplace_back("API_KEY", "abc123");
  const HeadlessResult r = RunHeadless(o);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.out.find("  ExitCode: 101\n"), std::string::npos) << r.out;
  const std::string report = inst.ReadC("RUN-TIME.ERR");
  EXPECT_NE(report.find("  ExitCode: 101\r\n"), std::string::npos);
  EXPECT_NE(report.find("    DATABASE_URL=***\r\n"), std::string::npos);
  EXPECT_NE(report.find("    VELK_MIRROR=https://op:***@mirror.example/velk\r\n"), std::string::npos);
  EXPECT_NE(report.find("    LANG=C.UTF-8\r\n"), std::string::npos);
  for (const std::string& text : {r.out, r.err, report}) {
    for (const char* secret : {"hunter2", "pw4proxy", "s3cr3t", "abc123"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
  }
  EXPECT_EQ(inst.ReadC("BIG.TXT"), OneBigMailCapture(64 * 1024)) << "the capture is kept";
}

}  // namespace
}  // namespace velk::testing
