// Start-up and the command line, run headless against a scripted console.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "terminal/console.h"
#include "platform/files.h"
#include "platform/cp437.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "tests/testing.h"

namespace velk {
namespace {

class NoMouseBackend : public ScriptedBackend {
 public:
  bool MouseAvailable() const override { return false; }
};

constexpr const char* kConfigured = "MYCALL \"qq1abc\"\r\n";

// One start-up run: a sandbox holding VELK.CFG, a fresh kit, recording
// command hooks.
class StartupRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tree_.path().empty()); }

  void WriteConfig(const std::string& text) { tree_.File("VELK.CFG", text); }

  // Runs start-up with the parameters; gives the end it came to (a normal
  // return counts as a normal end with exit code 0).
  ProgramEnd Run(std::vector<std::string> params, bool mouse = true) {
    ui_.reset();
    console_.reset();
    config_ = std::make_unique<Configuration>();
    scanner_ = Scanner{};
    heap_ = std::make_unique<HeapAccount>(int64_t{1} << 24);
    std::unique_ptr<ScriptedBackend> backend;
    if (mouse) {
      backend = std::make_unique<ScriptedBackend>();
    } else {
      backend = std::make_unique<NoMouseBackend>();
    }
    backend_ = backend.get();
    console_ = std::make_unique<Console>(std::move(backend));
    ui_ = std::make_unique<UiKit>(*console_, config_->settings, config_->colors, *heap_);
    ends_ = EndHandlers{};
    calls_.clear();
    out_.clear();

    StartupContext c;
    c.params = std::move(params);
    c.host_params = host_params_.empty() ? c.params : host_params_;
    c.env = env_;
    fs_ = std::make_unique<FileSystem>(c.env, tree_.path());
    c.fs = fs_.get();
    c.host_cwd = "/the/cwd";
    c.exe_dir = tree_.path();
    c.config = config_.get();
    c.scanner = &scanner_;
    c.ui = ui_.get();
    c.ends = &ends_;
    c.normal_out = [this](std::string_view s) {
      out_ += s;
      // Nothing of the screen kit may be in use yet.
      EXPECT_EQ(ui_->windows.Depth(), 0u);
    };
    c.error_line = [this](std::string_view s) {
      // The batch commands' closing summaries ("velk X: 2 Dateien ...")
      // are kept apart.
      const size_t colon = s.find(": ");
      const bool summary = s.starts_with("velk ") && colon != std::string_view::npos &&
                           colon + 2 < s.size() && s[colon + 2] >= '0' && s[colon + 2] <= '9';
      (summary ? summary_ : calls_).push_back("stderr " + std::string(s));
    };
    c.no_full_screen = no_full_screen_;
    Commands& k = c.commands;
    auto batch = [this](std::string name) {
      return [this, name](const PString& in) {
        calls_.push_back(name + " " + in.str());
        return tally_;
      };
    };
    tally_.characters = filed_ ? 1 : 0;
    summary_.clear();
    k.SplitMonitorFiles = batch("M");
    k.RecordLiveMonitor = [this](const std::string& path) { calls_.push_back("record " + path); };
    k.FileCaptures = batch("X");
    k.FileCapturesWithCall = batch("XC");
    k.AddSingleMessage = batch("A");
    k.LoadBoardList = [this] { calls_.push_back("load"); };
    k.SortBoardList = [this] { calls_.push_back("sort"); };
    k.SaveBoardList = [this] { calls_.push_back("save"); };
    k.RunBoardMenu = [this] {
      calls_.push_back("menu");
      menu_rows_ = ui_->screen.Rows();
    };
    try {
      Startup(std::move(c)).Run();
    } catch (const ProgramEnd& e) {
      return e;
    }
    return ProgramEnd{};
  }

  const Settings& settings() const { return config_->settings; }

  velk::testing::TempTree tree_;
  Environment env_{{"VELK_HOME", tree_.path()}, {"HOME", tree_.path() + "/home"},
                   {"VELK_DRIVE_C", tree_.path()}};
  std::unique_ptr<FileSystem> fs_;
  std::unique_ptr<Configuration> config_;
  Scanner scanner_;
  std::unique_ptr<HeapAccount> heap_;
  ScriptedBackend* backend_ = nullptr;
  std::unique_ptr<Console> console_;
  std::unique_ptr<UiKit> ui_;
  EndHandlers ends_;
  std::vector<std::string> calls_;
  std::vector<std::string> summary_;  // the lines a batch command closed with
  std::string out_;
  bool filed_ = false;
  BatchTally tally_;  // what every batch hook gives (characters from filed_)
  std::string no_full_screen_;
  int menu_rows_ = 0;
  std::vector<std::string> host_params_;  // the words as typed, when they differ
};

using Calls = std::vector<std::string>;

const char* const kUsageUtf8 =
    "VELK V 1.50    Parameter\u00fcbersicht\n"
    "\n"
    "Aufrufm\u00f6glichkeiten:\n"
    " VELK                   normale Mailauswahl\n"
    " VELK ?                 diese \u00dcbersicht wird gezeigt\n"
    " VELK A [Eingabedatei]  einzelne Maildatei einordnen\n"
    " VELK X [Eingabedatei]  Mails extrahieren und einordnen\n"
    " VELK XC [Eingabedatei] Mails extrahieren und einordnen Mycall sind die\n"
    "                        ersten Zeichen im Dateinamen\n"
    " VELK M [Eingabedatei]  Monitor - Datei sortieren\n"
    " VELK EXPORT [Rubriken] [MBOX|MAILDIR|JSON] [Ziel]  f\u00fcr Mailprogramme\n"
    " VELK FIND [Begriff] [Rubriken]  in Titeln und Texten suchen\n"
    "Optionen:\n"
    " /DELETE ..... bei Befehl A, X, XC und M immer l\u00f6schen\n"
    " /NODELETE ... bei Befehl A, X, XC und M nie l\u00f6schen\n"
    " /EXCLUDE .... QSOs mit Mycall werden beim Monitor-Datei sortieren\n"
    "                ausgeschlossen\n"
    " /NOEXCLUDE .. QSOs mit Mycall werden beim Monitor-Datei sortieren\n"
    "                nicht ausgeschlossen\n"
    " /HIGHRES .... im 43 Zeilen-Modus starten\n"
    " /LOWRES ..... im 25 Zeilen-Modus starten\n"
    " /QUIT ....... VELK wird nach dem extrahieren wieder verlassen\n"
    " /MYCALL[Call] startet VELK mit dem Mycall [Call]\n"
    "\n";

const char* const kNotConfiguredCp437 =
    "VELK V 1.50\n"
    "\n"
    "Sie haben dieses Programm gestartet, ohne die Konfiguration\n"
    "in der Datei VELK.CFG anzupassen! \n"
    "\n"
    "Bitte machen Sie dort erst ihre Einstallungen!\n"
    "Hinweise hierzu befinden sich in der Anleitung. ( VELK.DOC )\n"
    "\a\n";

TEST_F(StartupRun, UsageScreen) {
  // No VELK.CFG at all: the usage screen comes before it is read.
  for (const char* p : {"?", "/?", "x?y"}) {
    SCOPED_TRACE(p);
    ProgramEnd end = Run({p});
    EXPECT_EQ(end.kind, EndKind::kNormal);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(ForTerminalOutput(out_, true), kUsageUtf8);
    EXPECT_TRUE(calls_.empty());
  }
}

TEST_F(StartupRun, HelpOptionsShowTheUsageScreen) {
  for (std::vector<std::string> params : {std::vector<std::string>{"--help"},
                                          std::vector<std::string>{"-h"},
                                          std::vector<std::string>{"-h", "X"}}) {
    SCOPED_TRACE(params[0]);
    ProgramEnd end = Run(params);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(ForTerminalOutput(out_, true), kUsageUtf8);
  }
}

// Before VELK.CFG is looked for: none is written here.
TEST_F(StartupRun, CommandLinesThatDoNothingSaySo) {
  struct Case {
    std::vector<std::string> params;
    const char* line;
  } cases[] = {
      {{"FOO"}, "velk: unbekannter Befehl \"FOO\" (velk ? zeigt die Aufrufm\x94glichkeiten)"},
      {{"foo", "bar"}, "velk: unbekannter Befehl \"foo\" (velk ? zeigt die Aufrufm\x94glichkeiten)"},
      {{""}, "velk: unbekannter Befehl \"\" (velk ? zeigt die Aufrufm\x94glichkeiten)"},
      {{"?", "X"}, "velk: unbekannter Befehl \"?\" (velk ? zeigt die Aufrufm\x94glichkeiten)"},
      {{"XX", "a"}, "velk: unbekannter Befehl \"XX\" (velk ? zeigt die Aufrufm\x94glichkeiten)"},
      {{"X"}, "velk: Befehl X ohne Eingabedatei (velk ? zeigt die Aufrufm\x94glichkeiten)"},
      {{"xc"}, "velk: Befehl xc ohne Eingabedatei (velk ? zeigt die Aufrufm\x94glichkeiten)"},
      {{"M"}, "velk: Befehl M ohne Eingabedatei (velk ? zeigt die Aufrufm\x94glichkeiten)"},
      {{"a"}, "velk: Befehl a ohne Eingabedatei (velk ? zeigt die Aufrufm\x94glichkeiten)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramEnd end = Run(c.params);
    EXPECT_EQ(end.kind, EndKind::kNormal);
    EXPECT_EQ(end.exit_code, kExitFatal);
    EXPECT_EQ(calls_, Calls{"stderr " + std::string(c.line)});
    EXPECT_EQ(out_, "");
  }
}

TEST_F(StartupRun, MissingConfigurationNamesEveryPlaceSearched) {
  if (access("VELK.CFG", F_OK) == 0 || access("velk.cfg", F_OK) == 0) GTEST_SKIP();
  ProgramEnd end = Run({"/LOWRES"});
  EXPECT_EQ(end.kind, EndKind::kNormal) << "no run-time error report";
  EXPECT_EQ(end.exit_code, kExitFatal);
  EXPECT_EQ(calls_, (Calls{"stderr velk: VELK.CFG nicht gefunden; gesucht in:",
                           "stderr   " + tree_.path(),
                           "stderr   " + tree_.path() + "/home/.config/velk",
                           "stderr   . (/the/cwd)",
                           "stderr velk INIT schreibt eine kommentierte VELK.CFG nach " + tree_.path() +
                               "/home/.config/velk."}));
}

TEST(StartupPure, MissingConfigLines) {
  EXPECT_EQ(MissingConfigLines({"/opt/velk", "."}, "", ""),
            (std::vector<std::string>{"velk: VELK.CFG nicht gefunden; gesucht in:", "  /opt/velk", "  .",
                                      "velk INIT <Verzeichnis> schreibt eine kommentierte VELK.CFG."}));
  // Host names are shown as VELK shows names (CP437).
  EXPECT_EQ(MissingConfigLines({"/home/j\u00fcrgen/.config/velk"}, "", "/x")[1], "  /home/j\x81rgen/.config/velk");
}

TEST_F(StartupRun, NotConfiguredNotice) {
  for (std::vector<std::string> params : {std::vector<std::string>{},
                                          std::vector<std::string>{"/MYCALLQQ1ABC"},
                                          std::vector<std::string>{"X", "FILE"}}) {
    WriteConfig("# only a comment\r\n");
    ProgramEnd end = Run(params);
    EXPECT_EQ(end.kind, EndKind::kNormal);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(out_, kNotConfiguredCp437);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(ui_->windows.Depth(), 0u);
  }
  WriteConfig("MYCALL \"qq0zz\"\r\n");
  Run({});
  EXPECT_EQ(out_, kNotConfiguredCp437);
}

TEST_F(StartupRun, CommandTable) {
  struct Case {
    std::vector<std::string> params;
    bool filed;
    Calls calls;
    const char* note;
  } cases[] = {
      {{}, false, {"load", "sort", "menu", "save"}, "no parameters: board menu"},
      {{"/LOWRES"}, false, {"load", "sort", "menu", "save"}, "option first: menu"},
      {{"/QUIT", "X", "file"}, true, {"load", "sort", "menu", "save"},
       "/QUIT X file is no command"},
      {{"x", "capture.txt"}, false, {"X CAPTURE.TXT"}, "input upper-cased"},
      {{"X", "*.TXT"}, true, {"X *.TXT", "menu", "save"}, "X filed: menu follows"},
      {{"X", "*.TXT", "/QUIT"}, true, {"X *.TXT"}, "X filed with /QUIT: ends"},
      {{"xc", "qq1abc.txt"}, true, {"XC QQ1ABC.TXT", "menu", "save"}, "XC"},
      {{"XC", "a.txt"}, false, {"XC A.TXT"}, "XC nothing filed"},
      {{"m", "mon.txt"}, true, {"M MON.TXT"}, "M never opens the menu"},
      {{"A", "mail.txt"}, true, {"load", "sort", "A MAIL.TXT", "save"}, "A"},
      {{"A", "mail.txt", "extra"}, false, {"load", "sort", "A MAIL.TXT", "save"}, "third ignored"},
  };
  WriteConfig(kConfigured);
  for (const char* f : {"CAPTURE.TXT", "QQ1ABC.TXT", "A.TXT", "MON.TXT"}) tree_.File(f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    filed_ = c.filed;
    ProgramEnd end = Run(c.params);
    EXPECT_EQ(end.kind, EndKind::kNormal);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(calls_, c.calls);
    const bool batch = IsBatchRoute(ChooseRoute(c.params));
    EXPECT_EQ(summary_.size(), batch ? 2u : 0u) << "headless: a batch command closes with its summary";
  }
}

// The summary names the command as typed and the delete switch that
// belongs to it, with the switch as the options left it.
TEST_F(StartupRun, BatchCommandsCloseWithTheirSummary) {
  WriteConfig(std::string(kConfigured) + "DELETE-M \"ON\"\r\n");
  for (const char* f : {"A.TXT", "A.MON", "T.TXT"}) tree_.File(f);
  tally_ = BatchTally{};
  struct Case {
    std::vector<std::string> params;
    int deleted;
    Calls summary;
  } cases[] = {
      {{"x", "*.TXT"}, 0,
       {"stderr velk X: 2 Dateien gelesen, 3 Nachrichten in 1 Rubrik abgelegt",
        "stderr velk X: 2 Dateien behalten (DELETE-X aus)"}},
      {{"XC", "*.TXT", "/DELETE"}, 1,
       {"stderr velk XC: 2 Dateien gelesen, 3 Nachrichten in 1 Rubrik abgelegt",
        "stderr velk XC: 1 Datei gel\x94scht, 1 behalten (keine Nachricht in: C:\\B.TXT)"}},
      {{"M", "*.MON"}, 1,
       {"stderr velk M: 2 Dateien gelesen, 3 QSO-Dateien geschrieben",
        "stderr velk M: 1 Datei gel\x94scht, 1 behalten (kein QSO in: C:\\B.TXT)"}},
      {{"a", "t.txt", "/NODELETE"}, 0,
       {"stderr velk A: 2 Dateien gelesen, 3 Nachrichten in 1 Rubrik abgelegt",
        "stderr velk A: 2 Dateien behalten (DELETE-A aus)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params[0]);
    tally_.inputs_read = 2;
    tally_.made = 3;
    tally_.boards = {"ALLE"};
    tally_.deleted = c.deleted;
    tally_.unused = {"C:\\B.TXT"};
    filed_ = false;
    Run(c.params);
    EXPECT_EQ(summary_, c.summary);
  }
}

TEST_F(StartupRun, NoFullScreen) {
  WriteConfig(kConfigured);
  no_full_screen_ = "no terminal";
  struct Case {
    std::vector<std::string> params;
    int exit_code;
    Calls calls;
    const char* note;
  } cases[] = {
      {{}, 1, {"stderr no terminal"}, "board menu refused"},
      {{"/QUIT", "X", "f"}, 1, {"stderr no terminal"}, "option first: the menu path"},
      {{"X", "f"}, 0, {"X F", "stderr no terminal"}, "X runs, its menu is left out"},
      {{"X", "f", "/QUIT"}, 0, {"X F"}, "with /QUIT no menu was asked for"},
      {{"M", "f"}, 0, {"M F"}, "batch"},
      {{"A", "f"}, 0, {"load", "sort", "A F", "save"}, "batch"},
      {{"/?"}, 0, {}, "usage screen"},
  };
  filed_ = true;
  tree_.File("F");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ProgramEnd end = Run(c.params);
    EXPECT_EQ(end.exit_code, c.exit_code);
    EXPECT_EQ(calls_, c.calls);
  }
  WriteConfig("");
  ProgramEnd end = Run({});
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(out_, kNotConfiguredCp437);  // the notice needs no terminal
}

TEST_F(StartupRun, APatternThatMatchesNoFileIsNamed) {
  WriteConfig(kConfigured);
  tree_.File("CAPTURES/ONE.TXT");
  tree_.File("CAPTURES/SUB.TXT/INSIDE");  // a directory matches no capture
  struct Case {
    std::vector<std::string> params;
    Calls calls;
  } cases[] = {
      {{"X", "c:\\captures\\*.mon"}, {"stderr velk X: keine Datei passt zu \"c:\\captures\\*.mon\""}},
      {{"xc", "NONE.TXT"}, {"stderr velk XC: keine Datei passt zu \"NONE.TXT\""}},
      {{"M", "C:\\NODIR\\*.*"}, {"stderr velk M: keine Datei passt zu \"C:\\NODIR\\*.*\""}},
      {{"M", "D:\\*.*"}, {"stderr velk M: keine Datei passt zu \"D:\\*.*\""}},
      {{"X", "C:\\CAPTURES\\SUB.TXT"}, {"stderr velk X: keine Datei passt zu \"C:\\CAPTURES\\SUB.TXT\""}},
      {{"X", "C:\\CAPTURES\\*.TXT", "/QUIT"}, {"X C:\\CAPTURES\\*.TXT"}},
      {{"m", "captures\\one.txt"}, {"M CAPTURES\\ONE.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params[1]);
    ProgramEnd end = Run(c.params);
    EXPECT_EQ(end.exit_code, c.calls[0].substr(0, 6) == "stderr" ? kExitFatal : kExitNormal);
    EXPECT_EQ(calls_, c.calls);
  }
}

TEST_F(StartupRun, TheLiveMonitorAndItsRecording) {
  WriteConfig(kConfigured);
  struct Case {
    std::vector<std::string> params;
    Calls calls;
    int exit_code;
  } cases[] = {
      // A KISS port is no file: no "keine Datei passt", no file summary.
      {{"M", "kiss:127.0.0.1:8001"}, {"M KISS:127.0.0.1:8001"}, kExitNormal},
      {{"M", "/pcap", "Mitschnitt.pcap", "KISS:host:8001"}, {"record Mitschnitt.pcap", "M KISS:HOST:8001"},
       kExitNormal},
      {{"M", "KISS:host:8001", "/PCAP"},
       {"stderr velk: /PCAP ohne Dateinamen (velk ? zeigt die Aufrufm\x94glichkeiten)"}, kExitFatal},
      {{"X", "C:\\*.TXT", "/PCAP", "x.pcap"},
       {"stderr velk: /PCAP nur mit velk M KISS:Rechner:Port (velk ? zeigt die Aufrufm\x94glichkeiten)"},
       kExitFatal},
      {{"M", "KISS:host", "/PCAP", "x.pcap"},
       {"stderr velk: /PCAP nur mit velk M KISS:Rechner:Port (velk ? zeigt die Aufrufm\x94glichkeiten)"},
       kExitFatal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params[1]);
    ProgramEnd end = Run(c.params);
    EXPECT_EQ(end.exit_code, c.exit_code);
    EXPECT_EQ(calls_, c.calls);
    EXPECT_TRUE(summary_.empty());
  }
  // The recording's name is the host's, as typed (the command words reach
  // start-up in CP437).
  host_params_ = {"M", "/PCAP", "Gr\xc3\xbc\xc3\x9f" "e.pcap", "KISS:h:1"};
  Run({"M", "/PCAP", "Gr\x81\xe1" "e.pcap", "KISS:h:1"});
  EXPECT_EQ(calls_, (Calls{"record Gr\xc3\xbc\xc3\x9f" "e.pcap", "M KISS:H:1"}));
}

TEST_F(StartupRun, MissingDirectoriesAreMadeOrNamed) {
  tree_.File("FILE");
  tree_.File("MON.TXT");
  tree_.File("BLOCK", "a file where a directory should be");
  // Made when missing, with the names as written.
  WriteConfig(std::string(kConfigured) + "GENPATH \"C:\\POST\\MAIL\\\"\nINDEXPATH \"C:\\POST\\INDEX\\\"\n");
  EXPECT_EQ(Run({"X", "FILE", "/QUIT"}).exit_code, 0);
  EXPECT_TRUE(tree_.Exists("POST/MAIL"));
  EXPECT_TRUE(tree_.Exists("POST/INDEX"));
  EXPECT_FALSE(tree_.Exists("AFU/QSO")) << "X with /QUIT needs no QSOPATH";

  struct Case {
    const char* config;
    std::vector<std::string> params;
    std::string line;
  } cases[] = {
      {"GENPATH \"D:\\MAIL\\\"", {"A", "FILE"},
       "velk: GENPATH \"D:\\MAIL\\\": Laufwerk D: gibt es nicht (VELK_DRIVE_D ist nicht gesetzt)"},
      {"QSOPATH \"C:\\BLOCK\\QSO\\\"", {"M", "MON.TXT"},
       "velk: QSOPATH \"C:\\BLOCK\\QSO\\\" (" + tree_.path() +
           "/BLOCK/QSO) fehlt und kann nicht angelegt werden: Zugriff auf Datei verweigert"},
      {"CODEPATH \"C:\\BLOCK\\\"", {},
       "velk: CODEPATH \"C:\\BLOCK\\\" (" + tree_.path() +
           "/BLOCK) fehlt und kann nicht angelegt werden: Zugriff auf Datei verweigert"},
      // The board menu follows X: it reaches CODEPATH too.
      {"CODEPATH \"C:\\BLOCK\\\"", {"X", "FILE"},
       "velk: CODEPATH \"C:\\BLOCK\\\" (" + tree_.path() +
           "/BLOCK) fehlt und kann nicht angelegt werden: Zugriff auf Datei verweigert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    WriteConfig(std::string(kConfigured) + c.config + "\n");
    ProgramEnd end = Run(c.params);
    EXPECT_EQ(end.kind, EndKind::kNormal);
    EXPECT_EQ(end.exit_code, kExitFatal);
    EXPECT_EQ(calls_, Calls{"stderr " + c.line});
  }
  // Only what the command works in: M leaves a broken CODEPATH alone.
  WriteConfig(std::string(kConfigured) + "CODEPATH \"C:\\BLOCK\\\"\n");
  EXPECT_EQ(Run({"M", "MON.TXT"}).exit_code, 0);
  EXPECT_EQ(calls_, Calls{"M MON.TXT"});
}

TEST_F(StartupRun, EmptyEditorProgramFallsBack) {
  struct Case {
    const char* key;
    Environment env;
    const char* editor;
  } cases[] = {
      {"EDITORPROGRAM \"\"\n", {{"VISUAL", "/opt/Code -w"}, {"EDITOR", "nano"}}, "/opt/Code -w"},
      {"EDITORPROGRAM \"  \"\n", {{"EDITOR", "nano"}}, "nano"},
      {"EDITORPROGRAM \"\"\n", {}, "vi"},
      {"EDITORPROGRAM \"Joe\"\n", {{"VISUAL", "nano"}}, "Joe"},
      {"", {{"VISUAL", "nano"}}, "nano"},  // no key: the same fallback
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    const Environment saved = env_;
    env_.insert(c.env.begin(), c.env.end());
    WriteConfig(std::string(kConfigured) + c.key);
    Run({"/QUIT"});
    env_ = saved;
    EXPECT_EQ(settings().EditorProgram, c.editor);
  }
}

TEST_F(StartupRun, OptionsTable) {
  struct Case {
    std::vector<std::string> params;
    const char* my_call;
    bool del;
    bool quit;
    bool exclude;
    int mode;  // kModeAuto: RESOLOUTION absent, no option
    const char* note;
  } cases[] = {
      {{"/MYCALLQQ9ZZ-1"}, "QQ9ZZ", false, false, false, kModeAuto, "letters stop at the hyphen"},
      {{"/MYCALLQQ1ABC"}, "QQ1ABC", false, false, false, kModeAuto, "plain call"},
      {{"/mycallqq1abc"}, "QQ1ABC", false, false, false, kModeAuto, "upper-cased first"},
      {{"/MYCALLQ1AW"}, "Q1AW", false, false, false, kModeAuto, "short call"},
      {{"/MYCALLAB"}, "AB", false, false, false, kModeAuto, "two characters"},
      {{"/MYCALL"}, "", false, false, false, kModeAuto, "alone: empty call"},
      {{"/MYCALLQQ1ABCDEF"}, "QQ1ABC", false, false, false, kModeAuto, "cut to 6"},
      {{"/MYCALLAB.C"}, "ABC", false, false, false, kModeAuto, "dot ends part 1; letters from the 4th"},
      {{"/MYCALLQQ 1ABC"}, "QQ", false, false, false, kModeAuto, "blank ends part 1, no letter 4th"},
      {{"/MYCALLQQ1ABC", "/MYCALLQQ2XY"}, "QQ2XY", false, false, false, kModeAuto, "later wins"},
      {{"/DELETE"}, "QQ1ABC", true, false, false, kModeAuto, "delete"},
      {{"/DELETE", "/NODELETE"}, "QQ1ABC", false, false, false, kModeAuto, "later wins"},
      {{"/NODELETE", "/delete"}, "QQ1ABC", true, false, false, kModeAuto, "any case"},
      {{"/DELETEX"}, "QQ1ABC", false, false, false, kModeAuto, "words must be exact"},
      {{"/QUIT"}, "QQ1ABC", false, true, false, kModeAuto, "quit"},
      {{"/EXCLUDE"}, "QQ1ABC", false, false, true, kModeAuto, "exclude"},
      {{"/EXCLUDE", "/NOEXCLUDE"}, "QQ1ABC", false, false, false, kModeAuto, "no exclude"},
      {{"/HIGHRES"}, "QQ1ABC", false, false, false, 259, "high"},
      {{"/HIGHRES", "/LOWRES"}, "QQ1ABC", false, false, false, 3, "low wins"},
      {{"X", "/HIGHRES"}, "QQ1ABC", false, false, false, 259, "any position"},
  };
  WriteConfig(kConfigured);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Run(c.params);
    EXPECT_EQ(settings().MyCall, c.my_call);
    EXPECT_EQ(scanner_.CallMacro, c.my_call);
    EXPECT_EQ(settings().DeleteA, c.del);
    EXPECT_EQ(settings().DeleteX, c.del);
    EXPECT_EQ(settings().DeleteM, c.del);
    EXPECT_EQ(settings().Quit, c.quit);
    EXPECT_EQ(settings().ExcludeMyCall, c.exclude);
    EXPECT_EQ(settings().VideoMode, c.mode);
  }
}

TEST_F(StartupRun, OptionsOverrideTheFile) {
  WriteConfig(
      "MYCALL \"QQ1ABC-7\"\nDELETE-A \"ON\"\nMONITORMYCALLEXCLUDE \"ON\"\nRESOLOUTION \"HIGH\"\n");
  Run({"/NODELETE", "/NOEXCLUDE", "/LOWRES"});
  EXPECT_FALSE(settings().DeleteA);
  EXPECT_FALSE(settings().ExcludeMyCall);
  EXPECT_EQ(settings().VideoMode, 3);
  EXPECT_EQ(menu_rows_, 25);
  EXPECT_EQ(scanner_.CallMacro, "QQ1ABC-7");  // the key's whole value
}

TEST_F(StartupRun, TextModeWindowAndEndHandlers) {
  WriteConfig(kConfigured);
  Run({"/HIGHRES"});
  EXPECT_EQ(menu_rows_, 50);
  EXPECT_EQ(ui_->windows.ScreenMaxY(), 49);
  EXPECT_EQ(ui_->windows.ScreenBytes(), 8000);
  // The start screen is saved in one window, 80 x 25 and mode 3.
  ASSERT_EQ(ui_->windows.Depth(), 1u);
  EXPECT_EQ(ui_->windows.Records()[0].mode, 3);
  EXPECT_EQ(ui_->windows.Records()[0].saved_size, 4000);
  EXPECT_TRUE(ui_->keyboard.MouseOpen());
  // CloseAllWindows and CloseMouse are installed; the chain closes both.
  EXPECT_EQ(ends_.size(), 2u);
  ends_.RunAll(ProgramEnd{});
  EXPECT_EQ(ui_->windows.Depth(), 0u);
  EXPECT_FALSE(ui_->keyboard.MouseOpen());
  EXPECT_EQ(ui_->screen.Rows(), 25);
}

TEST_F(StartupRun, Mouse) {
  WriteConfig(kConfigured);
  tree_.File("FILE");
  ProgramEnd end = Run({"X", "FILE"}, /*mouse=*/false);
  EXPECT_EQ(end.kind, EndKind::kNormal);
  EXPECT_EQ(end.exit_code, kExitNoMouse);
  EXPECT_EQ(calls_, Calls{});
  ASSERT_EQ(backend_->error_lines_.size(), 1u);
  EXPECT_EQ(backend_->error_lines_[0], "kein Maustreiber");

  WriteConfig(std::string(kConfigured) + "MOUSE \"OFF\"\n");
  end = Run({"X", "FILE"}, /*mouse=*/false);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(calls_, Calls{"X FILE"});
  EXPECT_FALSE(ui_->keyboard.MouseOpen());
  EXPECT_EQ(ends_.size(), 1u);  // CloseAllWindows only
}

TEST_F(StartupRun, FatalConfigurationEnds) {
  std::string text = std::string(kConfigured) + "CODE C\n{\n";
  for (int i = 0; i < 5; ++i) text += "F00 \"x\"\n";
  WriteConfig(text + "}\n");
  ProgramEnd end = Run({});
  EXPECT_EQ(end.kind, EndKind::kFatal);
  EXPECT_EQ(end.exit_code, 1);
  EXPECT_EQ(end.text, "zu viele Code-Header-Definitionen!  4 maximal!");
  // The box was shown (headless: its text went to standard error).
  ASSERT_FALSE(backend_->error_lines_.empty());
  EXPECT_EQ(backend_->error_lines_.back(), end.text);
  EXPECT_TRUE(calls_.empty());
}

TEST(StartupPure, Routes) {
  struct Case {
    std::vector<std::string> params;
    Route route;
  } cases[] = {
      {{}, Route::kBoardMenu},        {{"/X"}, Route::kBoardMenu},
      {{"m", "a"}, Route::kMonitor},  {{"X", "a"}, Route::kFile},
      {{"xC", "a"}, Route::kFileWithCall}, {{"a", "b"}, Route::kAdd},
      {{"A"}, Route::kMissingInput},  {{"xc"}, Route::kMissingInput},
      {{"XX", "a"}, Route::kUnknownWord}, {{""}, Route::kUnknownWord},
      {{"?", "X"}, Route::kUnknownWord},  {{"init"}, Route::kInit},
      {{"INIT", "/home/Op"}, Route::kInit},
      {{"export", "*", "MBOX", "~/Mail"}, Route::kExport},
      {{"EXPORT", "*", "MBOX"}, Route::kMissingInput},
      {{"Find", "relais"}, Route::kFind},  {{"FIND", "a", "ALLE"}, Route::kFind},
      {{"FIND"}, Route::kMissingInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.empty() ? "(none)" : c.params[0]);
    EXPECT_EQ(ChooseRoute(c.params), c.route);
  }
  EXPECT_TRUE(WantsUsage({"?"}));
  EXPECT_FALSE(WantsUsage({"?", "?"}));
  EXPECT_FALSE(WantsUsage({}));
  EXPECT_TRUE(WantsUsage({"--help", "X"}));
  EXPECT_FALSE(WantsUsage({"--HELP"}));
  EXPECT_FALSE(WantsUsage({"X", "-h"}));
}

TEST(StartupPure, DefaultHooksDoNothing) {
  Commands k;
  EXPECT_EQ(k.FileCaptures("X").characters, 0);
  EXPECT_EQ(k.FileCapturesWithCall("X").inputs_read, 0);
  EXPECT_EQ(k.SplitMonitorFiles("X").made, 0);
  EXPECT_EQ(k.AddSingleMessage("X").made, 0);
  k.RunBoardMenu();
}

}  // namespace
}  // namespace velk
