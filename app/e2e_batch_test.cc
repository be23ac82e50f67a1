// The batch commands without a terminal, as cron or a script runs them:
// the summary on standard error, the inputs that deleting keeps because
// nothing was made from them, and a failing disk that ends the run with
// the run-time error report (exit 2) and keeps the capture.
#include "tests/testing.h"

#include <thread>

namespace velk::testing {
namespace {

using velk::testing::HeadlessOptions;
using velk::testing::HeadlessResult;
using velk::testing::RunHeadless;

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(BatchEndToEnd, XSummaryAndTheCaptureWithoutMailSurvives) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"DELETE-X \"OFF\"", "DELETE-X \"ON\""}});
  inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/BOX1203.TXT");
  inst.CopyExample("captures/GATE0512.TXT", "CAPTURES/GATE0512.TXT");
  inst.WriteC("CAPTURES/GEREDE.TXT", "*** Connected to QQ0BOX\r\nQQ1ABC de QQ0BOX> bye\r\n");
  inst.WriteC("CAPTURES/LEER.TXT", "");
  const HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\*.TXT"}));
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.err), (std::vector<std::string>{
                              "velk X: 4 Dateien gelesen, 5 Nachrichten in 3 Rubriken abgelegt",
                              "velk X: 3 Dateien gel\u00f6scht, 1 behalten "
                              "(keine Nachricht in: C:\\CAPTURES\\GEREDE.TXT)"}));
  EXPECT_EQ(inst.ListC("CAPTURES"), std::vector<std::string>{"GEREDE.TXT"});
  EXPECT_EQ(inst.ListC("MAIL"), (std::vector<std::string>{"ALLE", "SAT", "TECHNIK"}));
  EXPECT_EQ(r.out, "") << "nothing on standard output";

  // Once more with /NODELETE: the capture is read again and kept.
  const HeadlessResult again = RunHeadless(inst.Headless({"x", "C:\\CAPTURES\\GEREDE.TXT", "/NODELETE"}));
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(Lines(again.err), (std::vector<std::string>{
                                  "velk X: 1 Datei gelesen, 0 Nachrichten in 0 Rubriken abgelegt",
                                  "velk X: 1 Datei behalten (DELETE-X aus)"}));
}

TEST(BatchEndToEnd, MSummaryAndTheCaptureWithoutQsoSurvives) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.CopyExample("monitor/CHANNEL1.MON", "MON/CHANNEL1.MON");
  inst.CopyExample("monitor/BEACONS.MON", "MON/BEACONS.MON");  // no I frame in it
  const HeadlessResult r = RunHeadless(inst.Headless({"M", "C:\\MON\\*.MON", "/DELETE"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> qso = inst.ListC("QSO");
  ASSERT_FALSE(qso.empty());
  EXPECT_EQ(Lines(r.err), (std::vector<std::string>{
                              "velk M: 2 Dateien gelesen, " + std::to_string(qso.size()) +
                                  " QSO-Dateien geschrieben",
                              "velk M: 1 Datei gel\u00f6scht, 1 behalten (kein QSO in: C:\\MON\\BEACONS.MON)"}));
  EXPECT_EQ(inst.ListC("MON"), std::vector<std::string>{"BEACONS.MON"});
}

TEST(BatchEndToEnd, ASummaryWithTheAnswersFromStandardInput) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"DELETE-A \"OFF\"", "DELETE-A \"ON\""}});
  inst.WriteC("NOTIZ.TXT", "Erste Zeile\r\n");
  const HeadlessResult r = RunHeadless(inst.Headless({"A", "C:\\NOTIZ.TXT"}, "technik\nqq9zz\nNotiz\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.err), (std::vector<std::string>{
                              "velk A: 1 Datei gelesen, 1 Nachricht in 1 Rubrik abgelegt",
                              "velk A: 1 Datei gel\u00f6scht, 0 behalten"}));
  EXPECT_FALSE(inst.ExistsC("NOTIZ.TXT"));
  EXPECT_EQ(inst.ListC("MAIL/TECHNIK"), std::vector<std::string>{"TECHNIK.001"});
}

// With the board list full, the mails for new boards go into rest files
// beside the captures, each board named on standard error, and the run
// goes on; both captures count as handled.  Once there is room, X files
// the rest files.
TEST(BatchEndToEnd, XSetsMailsAsideWhenTheBoardListIsFull) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"DELETE-X \"OFF\"", "DELETE-X \"ON\""}});
  inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/BOX1203.TXT");
  inst.CopyExample("captures/GATE0512.TXT", "CAPTURES/GATE0512.TXT");
  for (int i = 0; i < 199; ++i) inst.MakeDirC("MAIL/B" + std::to_string(1000 + i));
  inst.MakeDirC("MAIL/ALLE");
  const HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\*.TXT"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.err),
            (std::vector<std::string>{
                "zu viele Rubriken!  200 maximal!  Rubrik TECHNIK: Rest in C:\\CAPTURES\\BOX1203.TXT.REST",
                "zu viele Rubriken!  200 maximal!  Rubrik SAT: Rest in C:\\CAPTURES\\GATE0512.TXT.REST",
                "velk X: 2 Dateien gelesen, 3 Nachrichten in 1 Rubrik abgelegt, 2 zur\u00fcckgestellt in 2 Restdateien",
                "velk X: 2 Dateien gel\u00f6scht, 0 behalten"}));
  EXPECT_EQ(inst.ListC("CAPTURES"), (std::vector<std::string>{"BOX1203.TXT.REST", "GATE0512.TXT.REST"}));
  EXPECT_FALSE(inst.ExistsC("MAIL/TECHNIK"));

  for (int i = 0; i < 2; ++i) fs::remove(inst.C("MAIL/B" + std::to_string(1000 + i)));
  const HeadlessResult again = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\*.REST"}));
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Lines(again.err), (std::vector<std::string>{
                                  "velk X: 2 Dateien gelesen, 2 Nachrichten in 2 Rubriken abgelegt",
                                  "velk X: 2 Dateien gel\u00f6scht, 0 behalten"}));
  EXPECT_EQ(inst.ListC("CAPTURES"), std::vector<std::string>{});
  EXPECT_EQ(inst.ListC("MAIL/TECHNIK"), std::vector<std::string>{"TECHNIK.001"});
  EXPECT_EQ(inst.ListC("MAIL/SAT"), std::vector<std::string>{"SAT.001"});
}

// A disk that fails a write (here a file size limit, as a full disk would)
// ends the run through the run-time error report, exit 2, and the capture
// stays for the next run.
TEST(BatchEndToEnd, AFailingWriteEndsWithTheReportAndKeepsTheCapture) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/BOX1203.TXT");
  const std::string capture = inst.ReadC("CAPTURES/BOX1203.TXT");
  HeadlessOptions o = inst.Headless({"X", "C:\\CAPTURES\\BOX1203.TXT", "/DELETE"});
  o.file_size_limit = 200;  // the first mail is longer
  const HeadlessResult r = RunHeadless(o);
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_NE(r.out.find("Im Programm ist ein Laufzeitfehler aufgetreten!"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("101"), std::string::npos) << "the write error";
  EXPECT_EQ(inst.ReadC("CAPTURES/BOX1203.TXT"), capture);
  EXPECT_EQ(r.err.find("velk X:"), std::string::npos) << "no summary after a failure";
}

// Links planted as QSO files by a neighbour in a shared QSO directory:
// velk M writes nothing through them, names them on standard error and
// files the QSO under the next free number.
TEST(BatchEndToEnd, MWritesNoQsoFileThroughALinkAndNamesIt) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("MON/T.MON", "fm QQ1ABC to QQ2XYZ ctl I00^ pid F0\r\nHallo\r\n");
  inst.WriteC("../outside.txt", "draussen");
  fs::create_symlink(inst.At("outside.txt"), inst.C("QSO/QQ2XYZ.1"));
  fs::create_symlink(inst.At("nowhere.txt"), inst.C("QSO/QQ2XYZ.2"));
  const HeadlessResult r = RunHeadless(inst.Headless({"M", "C:\\MON\\T.MON"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(inst.ReadC("../outside.txt"), "draussen");
  EXPECT_FALSE(fs::exists(inst.At("nowhere.txt")));
  EXPECT_EQ(inst.ListC("QSO"), (std::vector<std::string>{"QQ2XYZ.1", "QQ2XYZ.2", "QQ2XYZ.3"}));
  EXPECT_NE(inst.ReadC("QSO/QQ2XYZ.3").find("Hallo"), std::string::npos);
  const std::vector<std::string> err = Lines(r.err);
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err[0], "Link oder keine Datei, nicht beschrieben: C:\\QSO\\QQ2XYZ.1");
  EXPECT_EQ(err[1], "Link oder keine Datei, nicht beschrieben: C:\\QSO\\QQ2XYZ.2");
}

// A monitor capture in which every QSO's text names the capture and the
// QSO: "<tag> <q> <i>" for frame i of QSO q (to call QQ<q>X), 200 QSOs in
// turn, 6 frames each.
std::string TaggedMonitorCapture(const std::string& tag) {
  std::string c;
  for (int i = 0; i < 6; ++i) {
    for (int q = 0; q < 200; ++q) {
      c += "fm QQ9ZZZ to QQ" + std::to_string(q) + "X ctl I0" + std::to_string(i % 8) + "^ pid F0\r\n";
      c += tag + " " + std::to_string(q) + " " + std::to_string(i) + "\r\n";
    }
  }
  return c;
}

// Two velk M at once on captures of the same calls: they race for the same
// QSO file names, and each QSO file holds the frames of one QSO of one
// capture only.
TEST(BatchEndToEnd, TwoMRunsAtOnceNeverShareAQsoFile) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("MON/A.MON", TaggedMonitorCapture("A"));
  inst.WriteC("MON/B.MON", TaggedMonitorCapture("B"));
  HeadlessResult ra, rb;
  std::thread ta([&] { ra = RunHeadless(inst.Headless({"M", "C:\\MON\\A.MON"})); });
  std::thread tb([&] { rb = RunHeadless(inst.Headless({"M", "C:\\MON\\B.MON"})); });
  ta.join();
  tb.join();
  ASSERT_EQ(ra.exit_code, 0) << ra.err;
  ASSERT_EQ(rb.exit_code, 0) << rb.err;
  const std::vector<std::string> names = inst.ListC("QSO");
  EXPECT_EQ(names.size(), 400u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = Lines(inst.ReadC("QSO/" + name));
    ASSERT_GT(lines.size(), 6u);
    // Line 2 names the QSO, line 4 the capture.
    const std::string to = lines[1].substr(lines[1].rfind(' ') + 1);
    const std::string tag = lines[3].find("A.MON") != std::string::npos ? "A" : "B";
    const std::string own = tag + " " + to.substr(2, to.size() - 4) + " ";
    int frames = 0;
    for (size_t i = 6; i < lines.size(); ++i) {
      if (lines[i].size() < 2 || (lines[i][0] != 'A' && lines[i][0] != 'B')) continue;
      // Frames of one QSO run on in one line: each piece is the QSO's own.
      for (size_t at = 0; at < lines[i].size(); ++frames) {
        EXPECT_EQ(lines[i].compare(at, own.size(), own), 0) << lines[i];
        at = lines[i].find_first_of("AB", at + 1);
      }
    }
    EXPECT_EQ(frames, 6) << "every frame of the QSO, none of another";
  }
}

}  // namespace
}  // namespace velk::testing
