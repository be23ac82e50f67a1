// "velk X|XC|M ... /EXPLAIN" run as a user runs it: every mail of the
// example captures named with its board and subject, nothing below the
// sandbox changed (sizes and times of every file and directory), and the
// real run afterwards filing exactly what the explanation said; near
// misses with /ALL; the frames, QSO files and missing frames of M.
#include <map>
#include <regex>

#include "tests/testing.h"
#include "boards/index_record.h"

namespace velk::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The DOS path of a host path below drive C ("C:\MAIL\ALLE\ALLE.001").
std::string DosPath(const Installation& inst, const fs::path& host) {
  std::string rel = fs::relative(host, inst.C()).string();
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return "C:\\" + rel;
}

// The message files below C:\MAIL with the subjects their index records
// hold (CP437 shown as UTF-8 is not needed: the subjects are ASCII).
std::map<std::string, std::string> FiledSubjects(const Installation& inst) {
  std::map<std::string, std::string> filed;
  for (const std::string& board : inst.ListC("MAIL")) {
    const std::vector<IndexRecord> records =
        DecodeIndexFile(inst.ReadC("VELK/INDEX/" + board + ".Dir"), 10000);
    for (const IndexRecord& r : records) {
      filed["C:\\MAIL\\" + board + "\\" + r.file_name.str()] = r.subject.str();
    }
  }
  return filed;
}

TEST(ExplainHeadless, EveryMailOfTheExamplesNamedNothingChangedAndTheRunAgrees) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  // Deleting on: an explanation still deletes nothing.
  inst.UseExampleConfig({{"DELETE-X \"OFF\"", "DELETE-X \"ON\""}});
  for (const char* c : {"BOX1203.TXT", "CODES.TXT", "GATE0512.TXT", "PBX0305.TXT"}) {
    inst.CopyExample(std::string("captures/") + c, std::string("CAPTURES/") + c);
  }
  // A board with a message already: the next one gets the next number.
  inst.WriteC("MAIL/ALLE/ALLE.001", "QQ9OLD > ALLE 01.01.94 10:00 1 Zeilen\r\nTitel: Alt\r\n");

  const std::string before = TreeSnapshot(inst.root());
  const HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\*.TXT", "/EXPLAIN"}));
  ASSERT_TRUE(r.started && !r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(TreeSnapshot(inst.root()), before) << "an explanation writes, makes, deletes and touches nothing";

  // Each mail: its line, header, board and title; then its file, sender,
  // subject and date; then what ended it.
  const std::regex begins(R"re(Zeile (\d+): Nachricht \d+ nach HEADER (\S+) \(Nr\. \d, VELK\.CFG:\d+\), Rubrik (\S+), Titel "(.*)")re");
  const std::regex file(R"re(  Datei (\S+))re");
  const std::regex fields(R"re(  Absender (\S+), Betreff "(.*)", Datum (\S+))re");
  std::vector<std::string> mails;                 // "board|subject"
  std::map<std::string, std::string> explained;  // file -> subject
  std::string board;
  std::string last_file;
  for (const std::string& line : Lines(r.out)) {
    std::smatch m;
    if (std::regex_match(line, m, begins)) board = m[3];
    if (std::regex_match(line, m, file)) last_file = m[1];
    if (std::regex_match(line, m, fields)) {
      mails.push_back(board + "|" + std::string(m[2]));
      explained[last_file] = m[2];
    }
  }
  EXPECT_EQ(mails, (std::vector<std::string>{
                       "ALLE|Treffen am Sonntag", "TECHNIK|Neue Relaisfrequenzen", "ALLE|Fuchsjagd",
                       "BIN|TEST.ZIP 1/3 (7PLUS)", "BIN|TEST.ZIP 2/3 (7PLUS)", "BIN|TEST.ZIP 3/3 (7PLUS)",
                       "BIN|Logbuchprogramm (uuencode)", "SAT|AO-10 Bahndaten", "ALLE|Flohmarkt am Samstag",
                       "SAT|Bahndaten AO-13", "DX|DXpedition QQ9X"}))
      << r.out;
  EXPECT_NE(r.out.find("Zeile 9: Nachricht 1 nach HEADER NORDBOX (Nr. 1, VELK.CFG:54), Rubrik ALLE, Titel "
                       "\"Treffen am Sonntag\"\n"
                       "  Datei C:\\MAIL\\ALLE\\ALLE.002\n"
                       "  Absender QQ2XYZ, Betreff \"Treffen am Sonntag\", Datum 12.03.94\n"
                       "  Ende vor Zeile 16: dort beginnt die n\u00e4chste Nachricht\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  Ende vor Zeile 23: Prompt 1 der PROMPTS (VELK.CFG:45) \"%M de %[^>]>\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("  Ende vor Zeile 12: Prompt 1 von HEADER MAILGATE (VELK.CFG:82) \"QQ0GATE>\"\n"),
            std::string::npos);
  EXPECT_EQ(Lines(r.out).back(), "velk X /EXPLAIN: 4 Dateien gelesen, 11 Nachrichten in 5 Rubriken; nichts geschrieben");

  // The real run files every mail where the explanation said, with the
  // subject it said.
  const HeadlessResult run = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\*.TXT", "/QUIT"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, std::string> filed = FiledSubjects(inst);
  filed.erase("C:\\MAIL\\ALLE\\ALLE.001");  // there before, and not in the index
  EXPECT_EQ(filed, explained);
  EXPECT_TRUE(inst.ListC("CAPTURES").empty()) << "the real run deletes (DELETE-X)";
}

TEST(ExplainHeadless, NearMissesWithAll) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  // A mailbox that writes "1 Zeile" for a mail of one line: NORDBOX wants
  // "Zeilen".
  inst.WriteC("CAPTURES/KURZ.TXT",
              "QQ1ABC de QQ0BOX> r 44\r\n"
              "QQ2XYZ > ALLE     12.03.94 21:00 1 Zeile\r\n"
              "Titel: Kurz\r\n"
              "Ja.\r\n"
              "QQ1ABC de QQ0BOX>\r\n");
  HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\KURZ.TXT", "/EXPLAIN", "/ALL"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "C:\\CAPTURES\\KURZ.TXT (CALL QQ1ABC)",
                              "Zeile 1: Prompt 1 der PROMPTS (VELK.CFG:45) \"%M de %[^>]>\" passt (keine Nachricht offen)",
                              "Zeile 2: knapp daneben: HEADER NORDBOX (Nr. 1, VELK.CFG:54), Q00 \"%s > %s %s %s %s "
                              "Zeilen\" auf Zeile 2 \"QQ2XYZ > ALLE     12.03.94 21:00 1 Zeile\": scheitert an "
                              "\"n\" (Zeichen 23 des Musters)",
                              "Zeile 5: Prompt 1 der PROMPTS (VELK.CFG:45) \"%M de %[^>]>\" passt (keine Nachricht offen)",
                              "  0 Nachrichten in 5 Zeilen",
                              "velk X /EXPLAIN: 1 Datei gelesen, 0 Nachrichten in 0 Rubriken; nichts geschrieben"}))
      << r.out;
  // Without /ALL only the mails are told: none here.
  r = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\KURZ.TXT", "/EXPLAIN"}));
  EXPECT_EQ(r.out.find("knapp daneben"), std::string::npos) << r.out;
}

TEST(ExplainHeadless, XcFilesUnderTheCallOfTheFileName) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"MYCALL \"QQ1ABC\"", "MYCALL \"QQ9ZZZ\""}});
  inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/QQ1ABC.TXT");
  const HeadlessResult r = RunHeadless(inst.Headless({"XC", "C:\\CAPTURES\\QQ1ABC.TXT", "/EXPLAIN"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out).at(0), "C:\\CAPTURES\\QQ1ABC.TXT (CALL QQ1ABC)");
  // "%M de" is the call of the file's name: its prompt ends the second mail.
  EXPECT_NE(r.out.find("  Ende vor Zeile 23: Prompt 1 der PROMPTS"), std::string::npos) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "velk XC /EXPLAIN: 1 Datei gelesen, 3 Nachrichten in 2 Rubriken; nichts geschrieben");
}

TEST(ExplainHeadless, MonitorFramesQsoFilesAndMissingFramesAgreeWithTheRun) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"DELETE-M \"OFF\"", "DELETE-M \"ON\""}});
  inst.CopyExample("monitor/CHANNEL1.MON", "MON/CHANNEL1.MON");
  inst.WriteC("QSO/QQ1ABC.1", "an earlier run's file\r\n");  // the next QSO of QQ1ABC gets .2

  const std::string before = TreeSnapshot(inst.root());
  const HeadlessResult r = RunHeadless(inst.Headless({"M", "C:\\MON\\CHANNEL1.MON", "/EXPLAIN"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(TreeSnapshot(inst.root()), before);
  const std::vector<std::string> lines = Lines(r.out);
  EXPECT_EQ(lines.at(0), "C:\\MON\\CHANNEL1.MON");
  EXPECT_NE(r.out.find("Zeile 5: fm QQ2BBS to QQ1ABC ctl I00^ pid F0 -> QSO 1 (C:\\QSO\\QQ1ABC.2), Folgenummer 0\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Zeile 8: fm QQ1ABC to QQ2BBS ctl RR1- -> kein I-Frame"), std::string::npos);
  EXPECT_NE(r.out.find("Zeile 37: fm QQ8GHI to QQ4NOD via QQ7BCN* ctl I00^ pid F0 -> mit Digipeater-Pfad"),
            std::string::npos);
  EXPECT_NE(r.out.find("  QSO 1 (C:\\QSO\\QQ1ABC.2): Frame mit Folgenummer 5 fehlt"), std::string::npos);

  // The QSO files told, with their missing frames.
  const std::regex qso_ends(R"re(  QSO \d+ \((\S+)\) fertig: (\d+) fehlende?s? Frames?)re");
  std::map<std::string, std::string> explained;  // file -> missing count
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, qso_ends)) explained[m[1]] = m[2];
  }
  EXPECT_EQ(explained.size(), 4u) << r.out;
  EXPECT_EQ(lines.back(), "velk M /EXPLAIN: 1 Datei gelesen, 4 QSO-Dateien, 2 fehlende Frames; nichts geschrieben");

  const HeadlessResult run = RunHeadless(inst.Headless({"M", "C:\\MON\\CHANNEL1.MON"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, std::string> written;
  for (const std::string& name : inst.ListC("QSO")) {
    if (name == "QQ1ABC.1") continue;
    const std::vector<std::string> file = Lines(inst.ReadC("QSO/" + name));
    std::string last = file.back();
    if (!last.empty() && last.back() == '\r') last.pop_back();
    written["C:\\QSO\\" + name] = last.substr(0, last.find(' '));
  }
  EXPECT_EQ(written, explained);
  EXPECT_FALSE(inst.ExistsC("MON/CHANNEL1.MON")) << "the real run deletes (DELETE-M)";
}

// In a terminal too the explanation is plain lines on the normal screen:
// no full-screen page, no key waited for, the terminal as it was.
TEST(ExplainInATerminal, PlainLinesOnTheNormalScreen) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.CopyExample("captures/PBX0305.TXT", "CAPTURES/PBX0305.TXT");
  PtySession p(inst.Options({"X", "C:\\CAPTURES\\PBX0305.TXT", "/EXPLAIN"}));
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(p.Output().find("\x1b[?1049h"), std::string::npos) << "no full-screen page";
  EXPECT_TRUE(p.terminal().Contains("Zeile 2: Nachricht 1 nach HEADER PACKBOX (Nr. 3, VELK.CFG:89), Rubrik SAT"))
      << p.ScreenText();
  EXPECT_TRUE(p.terminal().Contains("velk X /EXPLAIN: 1 Datei gelesen, 2 Nachrichten in 2 Rubriken;")) << p.ScreenText();
  EXPECT_RESTORED(p);
  EXPECT_TRUE(inst.ListC("MAIL").empty());
}

TEST(ExplainHeadless, OnlyForXXcAndMOnFiles) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("MAIL.TXT", "Hallo\r\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"A", "C:\\MAIL.TXT", "/EXPLAIN"},
                                               std::vector<std::string>{"/EXPLAIN"},
                                               std::vector<std::string>{"M", "KISS:localhost:8001", "/explain"}}) {
    SCOPED_TRACE(args[0]);
    const HeadlessResult r = RunHeadless(inst.Headless(args));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "velk: /EXPLAIN gibt es nur mit X, XC und M auf Dateien (velk ? zeigt die Aufrufm\u00f6glichkeiten)\n");
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace velk::testing
