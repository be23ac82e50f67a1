// The batch commands without a terminal, as cron or a script runs them:
// the summary on standard error, the inputs that deleting keeps because
// nothing was made from them, and a failing disk that ends the run with
// the run-time error report (exit 2) and keeps the capture.
#include "app/e2e_fixture.h"
#include "tests/headless_run.h"

namespace velk::e2e {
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

}  // namespace
}  // namespace velk::e2e
