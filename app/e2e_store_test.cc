// The board store with real processes: two X runs at once into the same
// boards, an X run while the message list of one of them is open, links
// planted in the installation, a long GENPATH, VELK.RUB that never ends,
// and an index larger than the list's table.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>

#include "tests/testing.h"
#include "boards/board_list.h"
#include "boards/index_record.h"

namespace velk::testing {
namespace {

using velk::testing::HeadlessResult;
using velk::testing::RunHeadless;

const char* const kBoards[] = {"ALLE", "CQ", "DX", "SAT", "TECHNIK"};

// A capture of the example's first mailbox with `mails` mails spread over
// the five boards, each told apart by run and number ("Lauf A Nr 17").
std::string ManyMailCapture(const std::string& run, int mails) {
  std::string c = "*** Connected to QQ0BOX\r\nQQ1ABC de QQ0BOX> r 1-" + std::to_string(mails) + "\r\n";
  for (int i = 0; i < mails; ++i) {
    const std::string board = kBoards[i % 5];
    c += "QQ2XYZ > " + board + std::string(9 - board.size(), ' ') + "12.03.94 18:22 2 Zeilen\r\n";
    c += "Titel: Lauf " + run + " Nr " + std::to_string(i) + "\r\n";
    c += "Text von Lauf " + run + ", Nachricht " + std::to_string(i) + ".\r\n";
    c += "QQ1ABC de QQ0BOX>\r\n";
  }
  return c;
}

// Every message file of the installation by board, and the index records.
struct Filed {
  std::map<std::string, std::vector<std::string>> files;    // board -> names
  std::map<std::string, std::vector<IndexRecord>> records;  // board -> index
};

Filed WhatWasFiled(const Installation& inst) {
  Filed f;
  for (const std::string& board : inst.ListC("MAIL")) {
    f.files[board] = inst.ListC("MAIL/" + board);
    f.records[board] = DecodeIndexFile(inst.ReadC("VELK/INDEX/" + board + ".Dir"), 100000);
  }
  return f;
}

// Two cron runs at once: every mail of both captures is filed exactly once,
// each index record names its own file and describes what that file holds,
// and both captures are deleted.
TEST(StoreEndToEnd, TwoXRunsAtOnceFileEveryMailOnce) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"DELETE-X \"OFF\"", "DELETE-X \"ON\""}});
  inst.WriteC("A/LAUF.TXT", ManyMailCapture("A", 600));
  inst.WriteC("B/LAUF.TXT", ManyMailCapture("B", 600));
  HeadlessResult a, b;
  std::thread ta([&] { a = RunHeadless(inst.Headless({"X", "C:\\A\\LAUF.TXT", "/QUIT"})); });
  std::thread tb([&] { b = RunHeadless(inst.Headless({"X", "C:\\B\\LAUF.TXT", "/QUIT"})); });
  ta.join();
  tb.join();
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;
  EXPECT_EQ(inst.ListC("A"), std::vector<std::string>{}) << "deleted once all was filed";
  EXPECT_EQ(inst.ListC("B"), std::vector<std::string>{});

  const Filed f = WhatWasFiled(inst);
  std::multiset<std::string> subjects;
  int switches = 0;
  for (const char* board : kBoards) {
    SCOPED_TRACE(board);
    const std::vector<IndexRecord>& records = f.records.at(board);
    ASSERT_EQ(records.size(), 240u);
    EXPECT_EQ(f.files.at(board).size(), 240u) << "no temp file, no file twice";
    std::set<std::string> names;
    for (size_t i = 0; i < records.size(); ++i) {
      const IndexRecord& r = records[i];
      EXPECT_TRUE(names.insert(r.file_name.str()).second) << "two records name " << r.file_name.str();
      // The record describes the file it names.
      const std::string text = inst.ReadC("MAIL/" + std::string(board) + "/" + r.file_name.str());
      EXPECT_NE(text.find("Titel: " + r.subject.str() + "\r\n"), std::string::npos) << r.file_name.str();
      EXPECT_EQ(r.size, static_cast<int32_t>(text.size()));
      subjects.insert(r.subject.str());
      if (i > 0 && records[i - 1].subject.str().substr(0, 6) != r.subject.str().substr(0, 6)) ++switches;
    }
  }
  for (const char* run : {"A", "B"}) {
    for (int i = 0; i < 600; ++i) {
      EXPECT_EQ(subjects.count("Lauf " + std::string(run) + " Nr " + std::to_string(i)), 1u) << run << i;
    }
  }
  EXPECT_GT(switches, 0) << "the runs took turns (they did run at once)";
  BoardList expected;
  for (const char* board : kBoards) expected.entries.push_back({board, 1});
  EXPECT_EQ(inst.ReadC("VELK/INDEX/VELK.RUB"), EncodeBoardFile(expected));
}

// The operator browses a board while cron files into it: leaving the list
// writes back the operator's mark and keeps the records cron appended.
TEST(StoreEndToEnd, AnXRunWhileTheListIsOpenLosesNoRecord) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.WriteC("CAPTURES/ERST.TXT", ManyMailCapture("E", 10));
  ASSERT_EQ(RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\ERST.TXT", "/QUIT"})).exit_code, 0);
  ASSERT_EQ(WhatWasFiled(inst).records.at("ALLE").size(), 2u);

  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  Keys(p, {"Enter"});  // ALLE, the first board
  ASSERT_TRUE(p.WaitText("Files markiert")) << p.ScreenText();
  Keys(p, {"Space"});  // unmark the first message
  ASSERT_TRUE(p.WaitText(" 1 Files markiert")) << p.ScreenText();

  inst.WriteC("CAPTURES/CRON.TXT", ManyMailCapture("C", 10));
  const HeadlessResult cron = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\CRON.TXT", "/QUIT"}));
  ASSERT_EQ(cron.exit_code, 0) << cron.err;
  ASSERT_EQ(WhatWasFiled(inst).records.at("ALLE").size(), 4u);

  Keys(p, {"Esc"});  // the list is written back
  p.TypeKey("Esc");
  ASSERT_TRUE(p.WaitExit());
  const Filed f = WhatWasFiled(inst);
  const std::vector<IndexRecord>& records = f.records.at("ALLE");
  ASSERT_EQ(records.size(), 4u);
  std::vector<std::string> shown;
  for (const IndexRecord& r : records) shown.push_back(r.file_name.str() + " " + r.subject.str() + (r.mark ? "*" : ""));
  EXPECT_EQ(shown, (std::vector<std::string>{"ALLE.001 Lauf E Nr 0", "ALLE.002 Lauf E Nr 5*", "ALLE.003 Lauf C Nr 0*",
                                             "ALLE.004 Lauf C Nr 5*"}));
}

// Links planted by a neighbour as an index file, a board directory and
// VELK.RUB: X changes nothing outside the installation, names each thing
// it refused, files the mails of the other boards and keeps the capture
// whose mails it could not file.
TEST(StoreEndToEnd, LinksPlantedInTheInstallationAreNamedAndNotFollowed) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig({{"DELETE-X \"OFF\"", "DELETE-X \"ON\""}});
  inst.WriteC("../outside/victim", "unberuehrt");
  inst.MakeDirC("../outside/dir");
  const std::string outside = inst.At("outside");
  ASSERT_EQ(symlink((outside + "/victim").c_str(), inst.C("VELK/INDEX/ALLE.Dir").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/dir").c_str(), inst.C("MAIL/SAT").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/victim").c_str(), inst.C("VELK/INDEX/VELK.RUB").c_str()), 0);
  inst.WriteC("CAPTURES/ALLES.TXT", ManyMailCapture("L", 10));  // ALLE, CQ, DX, SAT, TECHNIK
  inst.WriteC("CAPTURES/NUR-CQ.TXT",
              "QQ2XYZ > CQ       12.03.94 18:22 1 Zeilen\r\nTitel: Nur CQ\r\nText\r\nQQ1ABC de QQ0BOX>\r\n");
  const HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\*.TXT", "/QUIT"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* named : {"nicht angefasst (Verweis): C:\\VELK\\INDEX\\VELK.RUB",
                            "nicht angefasst (Verweis): C:\\VELK\\INDEX\\ALLE.Dir",
                            "nicht angefasst (Verweis): C:\\MAIL\\SAT"}) {
    EXPECT_NE(r.err.find(named), std::string::npos) << named << " in:\n" << r.err;
  }
  EXPECT_EQ(ReadHostFile(outside + "/victim"), "unberuehrt");
  EXPECT_TRUE(fs::is_empty(outside + "/dir"));
  EXPECT_EQ(inst.ListC("../outside"), (std::vector<std::string>{"dir", "victim"}));
  EXPECT_EQ(inst.ListC("CAPTURES"), std::vector<std::string>{"ALLES.TXT"}) << "kept: mails of it not filed";
  const Filed f = WhatWasFiled(inst);
  EXPECT_EQ(f.records.at("CQ").size(), 3u);
  EXPECT_EQ(f.records.at("TECHNIK").size(), 2u);
  EXPECT_TRUE(fs::is_symlink(inst.C("VELK/INDEX/ALLE.Dir")));
  EXPECT_TRUE(fs::is_symlink(inst.C("VELK/INDEX/VELK.RUB")));
  EXPECT_TRUE(fs::is_symlink(inst.C("MAIL/SAT")));
  EXPECT_EQ(inst.ListC("MAIL/ALLE"), std::vector<std::string>{}) << "no message without its record";
}

// A GENPATH of more than 70 characters files into that very directory.
TEST(StoreEndToEnd, ALongGenPathFilesIntoTheConfiguredDirectory) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  const std::string deep = "STATION\\PACKET-RADIO-ARCHIV\\MAILBOX-MITSCHNITTE-AUS-DEM-ORTSVERBAND\\RUBRIKEN";
  ASSERT_GT(deep.size() + 4, 70u);
  inst.UseExampleConfig({{"GENPATH \"C:\\MAIL\\\"", "GENPATH \"C:\\" + deep + "\\\""}});
  inst.MakeDirC("STATION/PACKET-RADIO-ARCHIV/MAILBOX-MITSCHNITTE-AUS-DEM-ORTSVERBAND/RUBRIKEN");
  inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/BOX1203.TXT");
  const HeadlessResult r = RunHeadless(inst.Headless({"X", "C:\\CAPTURES\\BOX1203.TXT", "/QUIT"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string boards = "STATION/PACKET-RADIO-ARCHIV/MAILBOX-MITSCHNITTE-AUS-DEM-ORTSVERBAND/RUBRIKEN";
  EXPECT_EQ(inst.ListC(boards), (std::vector<std::string>{"ALLE", "TECHNIK"}));
  EXPECT_EQ(inst.ListC(boards + "/ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002"}));
  EXPECT_EQ(inst.ListC("MAIL"), std::vector<std::string>{}) << "nothing beside it";
  EXPECT_EQ(inst.ListC("STATION/PACKET-RADIO-ARCHIV"), std::vector<std::string>{"MAILBOX-MITSCHNITTE-AUS-DEM-ORTSVERBAND"});
}

// VELK.RUB that never ends (/dev/zero behind a link, a FIFO nobody writes
// to): a message, not a hang, and the run files as ever.
TEST(StoreEndToEnd, AnEndlessOverviewFileIsAMessageNotAHang) {
  VELK_E2E_NEED_BINARY();
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "/dev/zero");
    Installation inst;
    inst.UseExampleConfig();
    if (fifo) {
      ASSERT_EQ(mkfifo(inst.C("VELK/INDEX/VELK.RUB").c_str(), 0600), 0);
    } else {
      ASSERT_EQ(symlink("/dev/zero", inst.C("VELK/INDEX/VELK.RUB").c_str()), 0);
    }
    inst.CopyExample("captures/BOX1203.TXT", "CAPTURES/BOX1203.TXT");
    auto o = inst.Headless({"X", "C:\\CAPTURES\\BOX1203.TXT", "/QUIT"});
    o.timeout_ms = 15000;
    const HeadlessResult r = RunHeadless(o);
    ASSERT_FALSE(r.timed_out) << "hangs";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string named = std::string("nicht angefasst (") + (fifo ? "Ger\u00e4t/FIFO" : "Verweis") +
                              "): C:\\VELK\\INDEX\\VELK.RUB";
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    EXPECT_EQ(inst.ListC("MAIL/ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002"}));
  }
}

// An index of 12,000 records, more than the list holds: the list says so
// and, opened and left, the index keeps all of them as they were.
TEST(StoreEndToEnd, AnIndexLargerThanTheListKeepsEveryRecord) {
  VELK_E2E_NEED_BINARY();
  Installation inst;
  inst.UseExampleConfig();
  inst.MakeDirC("MAIL/ALLE");
  std::vector<IndexRecord> records(12000);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].call = "QQ2XYZ";
    records[i].subject = "Betreff " + std::to_string(i);
    records[i].file_name = "ALLE." + std::string(3 - std::to_string(i % 999 + 1).size(), '0') + std::to_string(i % 999 + 1);
    records[i].size = 100;
  }
  const std::string index = EncodeIndexFile(records);
  inst.WriteC("VELK/INDEX/ALLE.Dir", index);
  PtySession p(inst.Options());
  ASSERT_TRUE(Idle(p)) << p.ScreenText();
  Keys(p, {"Enter"});
  ASSERT_TRUE(p.WaitText("10000 von 12000 Files")) << p.ScreenText();
  Keys(p, {"End"});
  EXPECT_NE(p.ScreenText().find("Betreff 9999"), std::string::npos) << "the last record the list holds";
  Keys(p, {"Esc"});
  p.TypeKey("Esc");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(inst.ReadC("VELK/INDEX/ALLE.Dir"), index);
}

}  // namespace
}  // namespace velk::testing
