// "velk CHECK": broken configurations, each finding naming its line; the
// example installation's VELK.CFG and the one "velk INIT" writes; the
// directories and programs judged on the machine.
#include "app/config_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/config_lint.h"
#include "app/example_config.h"
#include "app/init_command.h"
#include "tests/testing.h"

namespace velk {
namespace {

using Severity = ConfigDiagnostic::Severity;
using testing::CrLf;

// A machine for the checks: drive C a fresh tree, and a PATH holding the
// editor and the print program the configurations name.
struct Machine {
  velk::testing::TempTree tree;
  Environment env;
  FileSystem fs{{}};

  Machine() {
    tree.Dir("c");
    for (const char* program : {"bin/vi", "bin/lpr"}) {
      tree.File(program, "#!/bin/sh\n");
      chmod(tree.At(program).c_str(), 0755);
    }
    env = {{"VELK_DRIVE_C", tree.At("c")}, {"PATH", tree.At("bin")}};
    fs = FileSystem(env, tree.At("c"));
  }
  std::vector<ConfigDiagnostic> Check(std::string_view text) const { return CheckConfigurationText(text, fs, env); }
};

// A finding as the tests write it: "line:E:text" or "line:W:text".
std::string Brief(const ConfigDiagnostic& d) {
  return std::to_string(d.line) + (d.severity == Severity::kError ? ":E:" : ":W:") + d.text;
}
std::string Brief(const std::vector<ConfigDiagnostic>& found) {
  std::string all;
  for (const ConfigDiagnostic& d : found) all += "\n  " + Brief(d);
  return all;
}


// A configuration without fault: lines 1 to 15.
std::vector<std::string> BaseLines() {
  return {
      "MYCALL \"QQ1ABC\"",         // 1
      "GENPATH \"C:\\MAIL\\\"",    // 2
      "INDEXPATH \"C:\\INDEX\\\"", // 3
      "QSOPATH \"C:\\QSO\\\"",     // 4
      "CODEPATH \"C:\\CODE\\\"",   // 5
      "EDITORPROGRAM \"vi\"",      // 6
      "PRINTPROGRAM \"lpr\"",      // 7
      "HEADER BOX",                // 8
      "{",                         // 9
      "Q00 \"%s > %s\"",           // 10
      "B00 \"%s > %s\"",           // 11
      "S00 \"%s\"",                // 12
      "N01 \"Titel: %[^~]\"",      // 13
      "D00 \"%s > %s %s\"",        // 14
      "}",                         // 15
  };
}

TEST(CheckConfiguration, TheBaseConfigurationIsClean) {
  Machine m;
  for (const ConfigDiagnostic& d : m.Check(CrLf(BaseLines()))) ADD_FAILURE() << Brief(d);
}

// Broken configurations: each row replaces a line of the base or adds lines
// after its line 15, and names the findings it expects (line, kind and a
// piece of the text), no more and no fewer.
TEST(CheckConfiguration, BrokenConfigurationsNameTheirLines) {
  struct Row {
    const char* what;
    int replace;                     // the base line replaced (0: none)
    std::vector<std::string> lines;  // its replacement, or lines added at 16
    std::vector<std::string> expected;
  };
  std::vector<std::string> many_prompts = {"PROMPTS", "{"};
  for (int i = 1; i <= 51; ++i) many_prompts.push_back("P00 \"box" + std::to_string(i) + ">\"");
  many_prompts.push_back("}");
  many_prompts.push_back("BEP \"ON\"");
  std::vector<std::string> many_h = {"HEADER LANG", "{", "Q00 \"Msg %s\"", "B00 \"Msg %s\"", "S00 \"%s\"",
                                     "N00 \"%s\"",  "D00 \"%s\""};
  for (int i = 0; i < 11; ++i) many_h.push_back("H0" + std::to_string(i % 10) + " \"~\"");
  many_h.push_back("}");
  const std::string long_line = "# " + std::string(300, 'x');
  const Row rows[] = {
      {"unknown key", 0, {"MYCAL \"QQ1ABC\""}, {"16:E:unbekannter Schl\x81ssel MYCAL: die Zeile wird nicht gelesen (gemeint ist wohl MYCALL)"}},
      {"misspelt key", 0, {"RESOLUTION \"HIGH\""}, {"16:E:(gemeint ist wohl RESOLOUTION)"}},
      {"unknown key, nothing near", 0, {"FARBE \"ROT\""}, {"16:E:unbekannter Schl\x81ssel FARBE: die Zeile wird nicht gelesen"}},
      {"value a switch does not take", 0, {"BEEP \"JA\""}, {"16:E:BEEP \"JA\": erlaubt sind \"ON\" und \"OFF\"; die Einstellung bleibt"}},
      {"value that only looks right", 0, {"DELETE-X \"NONE\""}, {"16:E:DELETE-X \"NONE\": erlaubt sind \"ON\" und \"OFF\"; es gilt ON"}},
      {"resolution", 0, {"RESOLOUTION \"MEDIUM\""}, {"16:E:erlaubt sind \"LOW\", \"HIGH\" und \"AUTO\""}},
      {"idle time", 0, {"MONITORIDLETIME \"10 MIN\""}, {"16:E:MONITORIDLETIME \"10 MIN\": erlaubt ist eine Zahl von Sekunden"}},
      {"value without quotes", 0, {"MOUSE OFF"}, {"16:E:MOUSE: der Wert steht nicht zwischen Anf\x81hrungszeichen"}},
      {"no blank after the key", 0, {"BEEP=\"ON\""}, {"16:E:zwischen BEEP und dem Wert muss ein Leerzeichen stehen"}},
      {"indented key line", 0, {" BEEP \"ON\""}, {"16:E:die Zeile beginnt mit einem Leerzeichen"}},
      {"key set twice", 0, {"MOUSE \"ON\"", "MOUSE \"OFF\""}, {"17:W:MOUSE steht schon in Zeile 16"}},
      {"path without its backslash", 2, {"GENPATH \"C:\\MAIL\""}, {"2:W:GENPATH endet nicht mit \"\\\": VELK setzt es an"}},
      {"path too long", 2, {"GENPATH \"C:\\" + std::string(kGenPathCapacity, 'G') + "\\\""},
       {"2:E:GENPATH ist l\x84nger als " + std::to_string(kGenPathCapacity) + " Zeichen"}},
      {"MYCALL the placeholder", 1, {"MYCALL \"qq0zz\""}, {"1:E:MYCALL ist noch der Platzhalter QQ0ZZ"}},
      {"MYCALL missing", 1, {"# MYCALL later"}, {"0:E:MYCALL fehlt"}},
      {"MYCALL empty", 1, {"MYCALL \"\""}, {"1:E:MYCALL ist leer"}},
      {"drive without its variable", 5, {"CODEPATH \"D:\\CODE\\\""}, {"5:E:CODEPATH \"D:\\CODE\\\": Laufwerk D: gibt es nicht (VELK_DRIVE_D ist nicht gesetzt)"}},
      {"program not found", 7, {"PRINTPROGRAM \"no-such-printer -x\""}, {"7:W:PRINTPROGRAM \"no-such-printer -x\": das Programm \"no-such-printer\" ist nicht zu finden"}},
      {"unknown block", 0, {"HEADR NEU", "{", "Q00 \"x\"", "}"}, {"16:E:unbekannter Block \"HEADR\": seine Zeilen bis \"}\" werden nicht gelesen (gemeint ist wohl HEADER)"}},
      {"keyword line without its brace", 0, {"MONTHS", "", "{", "1 \"JAN\"", "}"}, {"16:E:auf MONTHS folgt keine Zeile \"{\"", "18:E:vor \"{\" steht keine Zeile mit dem Namen des Blocks", "19:E:unbekannter Schl\x81ssel 1"}},
      {"keyword line, comment, brace", 0, {"HEADER NEU", "# a comment between", "{", "Q00 \"Msg %s\"", "B00 \"Msg %s\"", "S00 \"%s\"", "N00 \"%s\"", "D00 \"%s\"", "}"}, {}},
      {"stray brace", 0, {"}"}, {"16:W:\"}\" schlie\xE1t keinen Block"}},
      {"block left open", 0, {"HEADER OFFEN", "{", "Q00 \"Msg %s\"", "B00 \"Msg %s\""}, {"17:E:der Block ist nicht mit \"}\" geschlossen: alle Zeilen bis zum Ende", "16:W:keine N-Zeile", "16:W:keine S-Zeile", "16:W:keine D-Zeile"}},
      {"block left open before the next", 0, {"MONTHS", "{", "1 \"JAN\"", "PROMPTS", "{", "P00 \"x>\"", "}"}, {"17:E:der Block ist nicht mit \"}\" geschlossen: bis Zeile 20", "19:E:keine Monatszeile"}},
      {"header without Q", 0, {"HEADER OHNE", "{", "B00 \"%s\"", "S00 \"%s\"", "N00 \"%s\"", "D00 \"%s\"", "}"}, {"16:E:HEADER OHNE hat keine Q-Zeile"}},
      {"header without B", 0, {"HEADER OHNE", "{", "Q00 \"Msg %s\"", "S00 \"%s\"", "N00 \"%s\"", "D00 \"%s\"", "}"}, {"16:E:HEADER OHNE hat keine B-Zeile: jede Nachricht k\x84me in die Rubrik OK"}},
      {"unknown letter", 12, {"X00 \"%s\""}, {"12:E:unbekannter Buchstabe \"X\" im HEADER-Block", "8:W:HEADER BOX hat keine S-Zeile"}},
      {"letter given twice", 0, {"HEADER ZWEI", "{", "Q00 \"Msg %s\"", "B00 \"Msg %s\"", "B00 \"Msg %s %s\"", "S00 \"%s\"", "N00 \"%s\"", "D00 \"%s\"", "}"}, {"20:W:B steht schon in Zeile 19"}},
      {"pattern without quotes", 11, {"B00 %s"}, {"11:E:kein Muster in Anf\x81hrungszeichen"}},
      {"unknown conversion", 11, {"B00 \"%s > %q\""}, {"11:E:\"%q\" ist keine Umwandlung"}},
      {"a second %M", 11, {"B00 \"%M %M %s\""}, {"11:E:nur das erste \"%m\" oder \"%M\""}},
      {"set without its bracket", 13, {"N01 \"Titel: %[^~\""}, {"13:E:\"%[^~\": die Menge ist nicht mit \"]\" geschlossen"}},
      {"pattern ending in a conversion", 13, {"N01 \"Titel: %12\""}, {"13:E:das Muster endet mitten in der Umwandlung \"%12\""}},
      {"pattern longer than 80", 13, {"N01 \"" + std::string(81, 'T') + "\""}, {"13:E:das Muster ist l\x84nger als 80 Zeichen"}},
      {"line number of one digit", 13, {"N1 \"Titel: %[^~]\""}, {"13:E:\"N1 \": nach N stehen zwei Ziffern (N01); so gilt N00"}},
      {"line outside the window", 13, {"N12 \"Titel: %[^~]\""}, {"13:E:N12: VELK sieht nur die Zeilen 00 bis 09"}},
      {"date form that gives no date", 0, {"HEADER T", "{", "Q00 \"Msg %s\"", "B00 \"Msg %s\"", "S00 \"%s\"", "N00 \"%s\"", "D00 \"%s\"", "T04", "}"}, {"23:W:T04: es gibt nur die Datumsformen T00 bis T03"}},
      {"pattern that can never match", 12, {"S00 \"%s>\""}, {"12:W:kann nie passen: nach \"%s\" steht im Text ein Leerzeichen oder das Zeilenende, nie \">\""}},
      {"set that takes nothing", 12, {"S00 \"%[z-a]\""}, {"12:W:kann nie passen: \"%[z-a]\" nimmt kein Zeichen"}},
      {"conditions that exclude each other", 0, {"HEADER GATE", "{", "Q00 \"From: %s\"", "H00 \"To: %s\"", "B00 \"To: %s\"", "S00 \"%s\"", "N00 \"%s\"", "D00 \"%s\"", "}"}, {"19:W:kann nie zusammen mit Q (Zeile 18) passen"}},
      {"a header that matches every empty line", 0, {"HEADER LEER", "{", "Q00 \"%s\"", "B00 \"%s\"", "S00 \"%s\"", "N00 \"%s\"", "D00 \"%s\"", "}"}, {"18:W:das Muster passt auf jede leere Zeile"}},
      {"two identical definitions", 0, {"HEADER NOCHMAL", "{", "Q00 \"%s > %s\"", "B00 \"%s\"", "S00 \"%s\"", "N00 \"%s\"", "D00 \"%s\"", "}"}, {"16:W:HEADER NOCHMAL erkennt dieselben Zeilen wie HEADER BOX (Zeile 8) davor"}},
      {"prompts", 0, {"PROMPTS", "{", "P00 \"QQ0BOX>\"", "P00 \"QQ0BOX>\"", " P00 \"x\"", "P00 \"\"", "P00 \"%s\"", "}"}, {"19:W:derselbe Prompt steht schon in Zeile 18", "20:E:die Zeile beginnt mit einem Leerzeichen", "21:E:das Muster ist leer und passt auf jede Zeile", "22:W:der Prompt passt auf jede leere Zeile"}},
      {"colours", 0, {"COLORS", "{", "TEXTFOREGROUND = YELOW", "TEXTFORGROUND = RED", "TEXTBACKGROUND RED", "}"}, {"18:E:unbekannte Farbe YELOW: es gilt WHITE (gemeint ist wohl YELLOW)", "19:E:unbekannter Farbschl\x81ssel TEXTFORGROUND", "20:E:TEXTBACKGROUND: die Farbe fehlt"}},
      {"months", 0, {"MONTHS", "{", "13 \"DREIZEHN\"", "3 MAR", "}"}, {"18:E:keine Monatszeile", "19:E:Monat 3: die Namen stehen nicht zwischen Anf\x81hrungszeichen"}},
      {"code without its lines", 0, {"CODE HALB", "{", "Q00 \"begin %d\"", "O00 \"%s\"", "}"}, {"16:E:CODE HALB hat keine E-Zeile", "16:E:CODE HALB hat keine 1-Zeile", "16:E:CODE HALB hat keine 2-Zeile", "16:W:CODE HALB hat keine N-Zeile"}},
      {"code file name templates", 0, {"CODE T", "{", "Q00 \"begin %d\"", "N00 \"begin %s %s\"", "1 \"%q.UUE\"", "2 \"%s.UUE\"", "E \"end\"", "}"}, {"20:E:\"%q\" ist keine Angabe", "21:E:keine zweite Angabe f\x81r die Teilnummer"}},
      {"too many prompts; reading goes on", 0, many_prompts, {"68:E:zu viele Prompts!  50 maximal! (der Eintrag wird nicht gelesen)", "70:E:(gemeint ist wohl BEEP)"}},
      {"too many header lines", 0, many_h, {"33:E:zu viele Header-Definitionen!  10 maximal!"}},
      {"line longer than 255", 0, {long_line}, {"16:E:die Zeile ist l\x84nger als 255 Zeichen"}},
  };
  Machine m;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> lines = BaseLines();
    if (r.replace != 0) {
      lines[static_cast<size_t>(r.replace - 1)] = r.lines.at(0);
    } else {
      lines.insert(lines.end(), r.lines.begin(), r.lines.end());
    }
    std::vector<std::string> got;
    for (const ConfigDiagnostic& d : m.Check(CrLf(lines))) got.push_back(Brief(d));
    ASSERT_EQ(got.size(), r.expected.size()) << ::testing::PrintToString(got);
    for (const std::string& e : r.expected) {
      const std::string head = e.substr(0, e.find(':', e.find(':') + 1) + 1);  // "16:E:"
      const std::string piece = e.substr(head.size());
      bool found = false;
      for (const std::string& g : got) found = found || (g.starts_with(head) && g.find(piece) != std::string::npos);
      EXPECT_TRUE(found) << e << "\nin " << ::testing::PrintToString(got);
    }
  }
  EXPECT_FALSE(m.tree.Exists("c/MAIL")) << "CHECK makes no directory";
}

// A definition over the table's limit is left out whole while checking:
// its lines change no other definition, and reading goes on.
TEST(CheckConfiguration, ADefinitionOverTheLimitIsLeftOut) {
  std::string text = "MYCALL \"QQ1ABC\"\r\n";
  for (int i = 1; i <= 51; ++i) {
    text += "HEADER H" + std::to_string(i) + "\r\n{\r\nQ00 \"Msg " + std::to_string(i) + "\"\r\nB00 \"B" +
            std::to_string(i) + "\"\r\n}\r\n";
  }
  text += "BEP \"ON\"\r\n";
  Configuration config;
  std::vector<ConfigDiagnostic> found;
  ConfigReaderContext context;
  context.diagnostics = [&found](const ConfigDiagnostic& d) { found.push_back(d); };
  ConfigReader reader(config, context);
  reader.ReadText(text);
  ASSERT_EQ(config.definitions.HeaderTable.size(), 50u);
  EXPECT_EQ(config.definitions.HeaderTable.back().BoardPattern, "B50");
  EXPECT_EQ(config.definitions.HeaderTable.back().SourceLine, 2 + 49 * 5);
  std::vector<std::string> errors;
  for (const ConfigDiagnostic& d : found) {
    if (d.severity == Severity::kError) errors.push_back(std::to_string(d.line) + " " + d.text);
  }
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "253 zu viele BBS-Header!  50 maximal! (der Eintrag wird nicht gelesen)",
                        "257 unbekannter Schl\x81ssel BEP: die Zeile wird nicht gelesen (gemeint ist wohl BEEP)"}));
}

// The findings come in the order of their lines, the file's own last.
TEST(CheckConfiguration, FindingsInLineOrder) {
  Machine m;
  std::vector<std::string> lines = BaseLines();
  lines[0] = "# no MYCALL";
  lines.insert(lines.begin() + 7, "BEEP \"JA\"");  // line 8
  lines.push_back("HEADER OHNE");
  lines.push_back("{");
  lines.push_back("Q00 \"Msg %s\"");
  lines.push_back("}");
  std::vector<int> order;
  for (const ConfigDiagnostic& d : m.Check(CrLf(lines))) order.push_back(d.line);
  EXPECT_EQ(order, (std::vector<int>{8, 17, 17, 17, 17, 0}));
}

TEST(CheckConfiguration, TheExampleInstallationIsClean) {
  Machine m;
  const std::vector<ConfigDiagnostic> found = m.Check(ExampleConfigText());
  for (const ConfigDiagnostic& d : found) ADD_FAILURE() << Brief(d);
}

TEST(CheckConfiguration, TheStartingFileHasOneErrorUntilMyCallIsSet) {
  Machine m;
  std::optional<StartingPaths> paths = StartingPathsBelow(m.env, m.tree.At("c/home/op"));
  ASSERT_TRUE(paths);
  std::string text = StartingConfigText(*paths, ConfigDefinitions(ExampleConfigText()));
  std::vector<ConfigDiagnostic> found = m.Check(text);
  ASSERT_EQ(found.size(), 1u) << Brief(found);
  EXPECT_EQ(found[0].severity, Severity::kError);
  EXPECT_NE(found[0].text.find("Platzhalter QQ0ZZ"), std::string::npos) << found[0].text;
  EXPECT_EQ(found[0].line, 9) << "the MYCALL line";

  const size_t at = text.find("MYCALL \"QQ0ZZ\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "MYCALL \"QQ1ABC\"");
  for (const ConfigDiagnostic& d : m.Check(text)) ADD_FAILURE() << Brief(d);
}

TEST(CheckMachine, Directories) {
  Machine m;
  m.tree.File("c/BLOCK", "a file where a directory should be");
  m.tree.Dir("c/READONLY");
  chmod(m.tree.At("c/READONLY").c_str(), 0555);
  m.tree.Dir("c/THERE");
  const bool root = geteuid() == 0;  // root may write anywhere
  struct Row {
    const char* path;
    std::string expected;  // empty: usable
  } rows[] = {
      {"C:\\THERE\\", ""},
      {"C:\\NEW\\DEEPER\\", ""},
      {"C:\\BLOCK\\MAIL\\", "GENPATH \"C:\\BLOCK\\MAIL\\\" (" + m.tree.At("c/BLOCK/MAIL") + ") fehlt und kann nicht angelegt werden"},
      {"C:\\BLOCK\\", "GENPATH \"C:\\BLOCK\\\" (" + m.tree.At("c/BLOCK") + ") fehlt und kann nicht angelegt werden"},
      {"C:\\READONLY\\NEW\\", root ? "" : "(" + m.tree.At("c/READONLY/NEW") + ") fehlt und kann nicht angelegt werden"},
      {"C:\\READONLY\\", root ? "" : "(" + m.tree.At("c/READONLY") + ") ist da, aber VELK darf darin nichts anlegen"},
      {"Q:\\MAIL\\", "Laufwerk Q: gibt es nicht (VELK_DRIVE_Q ist nicht gesetzt)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    Settings s;
    s.GenPath = r.path;
    s.IndexPath = s.QsoPath = s.CodePath = "C:\\THERE\\";
    s.EditorProgram = "vi";
    s.PrintProgram = "lpr";
    const std::vector<ConfigDiagnostic> found = CheckMachine(s, m.fs, m.env, [](std::string_view k) {
      return k == "GENPATH" ? 2 : 0;
    });
    if (r.expected.empty()) {
      EXPECT_TRUE(found.empty()) << Brief(found);
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].severity, Severity::kError);
    EXPECT_NE(found[0].text.find(r.expected), std::string::npos) << found[0].text;
  }
  EXPECT_FALSE(m.tree.Exists("c/NEW")) << "nothing is made";
  EXPECT_FALSE(m.tree.Exists("c/READONLY/NEW"));
}

TEST(CheckMachine, Programs) {
  Machine m;
  m.tree.File("c/TOOLS/print.sh", "#!/bin/sh\n");
  chmod(m.tree.At("c/TOOLS/print.sh").c_str(), 0755);
  m.tree.File("c/TOOLS/notes.txt", "not a program");
  chmod(m.tree.At("c/TOOLS/notes.txt").c_str(), 0644);
  struct Row {
    const char* editor;
    const char* printer;
    Environment more;
    std::vector<std::string> expected;  // pieces of the warnings, in order
  } rows[] = {
      {"vi -n", "lpr", {}, {}},
      {"VI", "C:\\TOOLS\\PRINT.SH", {}, {}},  // names found without regard to case
      {"emacs", "lpr", {}, {"EDITORPROGRAM \"emacs\": das Programm \"emacs\" ist nicht zu finden (gesucht in PATH)"}},
      {"vi", "C:\\TOOLS\\NOTES.TXT", {}, {"das Programm \"C:\\TOOLS\\NOTES.TXT\" l\x84sst sich nicht starten"}},
      {"vi", "C:\\TOOLS\\NONE", {}, {"ist nicht zu finden"}},
      {"vi", "", {}, {"PRINTPROGRAM \"\" ist leer"}},
      // Without an editor of its own VELK starts $VISUAL, $EDITOR or vi.
      {"", "lpr", {}, {}},
      {"", "lpr", {{"EDITOR", "nano -w"}}, {"EDITORPROGRAM ist leer, also \"nano -w\" ($VISUAL, $EDITOR oder vi): das Programm \"nano\" ist nicht zu finden"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.editor) + " / " + r.printer);
    Settings s;
    s.GenPath = s.IndexPath = s.QsoPath = s.CodePath = "C:\\";
    s.EditorProgram = r.editor;
    s.PrintProgram = r.printer;
    Environment env = m.env;
    env.insert(r.more.begin(), r.more.end());
    const std::vector<ConfigDiagnostic> found = CheckMachine(s, m.fs, env, [](std::string_view) { return 3; });
    ASSERT_EQ(found.size(), r.expected.size()) << Brief(found);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].severity, Severity::kWarning);
      EXPECT_NE(found[i].text.find(r.expected[i]), std::string::npos) << found[i].text;
    }
  }
}

TEST(DiagnosticLine, CompilerStyle) {
  EXPECT_EQ(DiagnosticLine("/home/op/VELK.CFG", {12, Severity::kError, "text"}), "/home/op/VELK.CFG:12: error: text");
  EXPECT_EQ(DiagnosticLine("VELK.CFG", {3, Severity::kWarning, "w"}), "VELK.CFG:3: warning: w");
  EXPECT_EQ(DiagnosticLine("VELK.CFG", {0, Severity::kError, "whole"}), "VELK.CFG: error: whole");
}

// ---- the pieces -------------------------------------------------------------

TEST(NearestWord, CloseEnoughToBeMeant) {
  const std::vector<std::string_view> keys = {"MYCALL", "GENPATH", "RESOLOUTION", "BEEP", "DELETE-A", "DELETE-X"};
  struct Row {
    const char* word;
    const char* expected;
  } rows[] = {
      {"MYCAL", "MYCALL"},         {"MYCALLL", "MYCALL"},     {"GENPAHT", "GENPATH"},  // swapped neighbours: one edit
      {"RESOLUTION", "RESOLOUTION"}, {"BEP", "BEEP"},         {"DELETE-Y", "DELETE-A"},  // the first of equals
      {"MY", ""},                  {"FOO", ""},               {"GENERAL", ""},         {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.word);
    EXPECT_EQ(NearestWord(r.word, keys), r.expected);
  }
  EXPECT_EQ(EditDistance("ab", "ba"), 1);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3);
  EXPECT_EQ(EditDistance("", "abc"), 3);
}

TEST(LintPattern, Findings) {
  struct Row {
    const char* pattern;
    std::vector<std::string> expected;  // "E:" or "W:" and a piece of the text
  } rows[] = {
      {"%s > %s %s %s %s Zeilen", {}},
      {"Msg #%s in %s von %s am %s", {}},
      {"%M de %[^>]>", {}},
      {"~~~~~~~~~~ - %8[0-9.] - %s", {}},
      {"To: %[^@]@", {}},
      {"%3[^ .]", {}},
      {"%d%d", {}},
      {"%q", {"E:\"%q\" ist keine Umwandlung"}},
      {"abc%5z", {"E:\"%5z\" ist keine Umwandlung"}},
      {"%%s", {"E:\"%%\" ist keine Umwandlung"}},
      {"%m %M", {"E:hier wirkt \"%M\" wie das Zeichen \"M\""}},  // "%m" goes first
      {"%M %M", {"E:nur das erste \"%m\" oder \"%M\" steht f\x81r das Rufzeichen"}},
      {"abc%", {"E:das Muster endet mitten in der Umwandlung \"%\""}},
      {"abc%[xy", {"E:\"%[xy\": die Menge ist nicht mit \"]\" geschlossen"}},
      {"%sX", {"W:nach \"%s\" steht im Text ein Leerzeichen oder das Zeilenende, nie \"X\""}},
      {"%s%[A-Z]", {"W:nie \"%[A-Z]\""}},
      {"%5sX", {}},  // a width ends the token anywhere
      {"%[^~]x", {"W:\"x\" kann nicht auf \"%[^~]\" folgen"}},
      {"%[A-Z]B", {"W:\"B\" kann nicht auf \"%[A-Z]\" folgen"}},
      {"%[A-Z]%[B-C]", {"W:\"%[B-C]\" kann nicht auf \"%[A-Z]\" folgen"}},
      {"%[A-Z]%[0-9]", {}},
      {"%[z-a]", {"W:\"%[z-a]\" nimmt kein Zeichen"}},
      {"%[abc~]", {"W:nimmt kein Zeichen"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    const std::vector<LintFinding> got = LintPattern(r.pattern);
    ASSERT_EQ(got.size(), r.expected.size()) << (got.empty() ? "" : got[0].text);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].error, r.expected[i][0] == 'E');
      EXPECT_NE(got[i].text.find(r.expected[i].substr(2)), std::string::npos) << got[i].text;
    }
  }
}

TEST(LintTemplate, Findings) {
  struct Row {
    const char* tmpl;
    bool multi;
    const char* expected;  // a piece of the error; "" for none
  } rows[] = {
      {"%s.7PL", false, ""},        {"%s.P%2x", true, ""},   {"%s.U%2d", true, ""},
      {"CODE.TXT", false, ""},      {"%s.%3D", true, ""},    {"%s.UUE", true, "keine zweite Angabe"},
      {"%q.UUE", false, "\"%q\" ist keine Angabe"},          {"%s.P%2y", true, "\"%2y\" ist keine Angabe"},
      {"%s.P%", true, "\"%\" am Ende"},                      {"%s.P%12", true, "\"%12\" am Ende"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tmpl);
    const std::vector<LintFinding> got = LintTemplate(r.tmpl, r.multi);
    if (*r.expected == '\0') {
      EXPECT_TRUE(got.empty()) << got.at(0).text;
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].error);
    EXPECT_NE(got[0].text.find(r.expected), std::string::npos) << got[0].text;
  }
}

}  // namespace
}  // namespace velk
