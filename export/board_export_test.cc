#include "export/board_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_calls.h"
#include "platform/program_end.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::CentralEuropeanTime;
using testing::SearchWorld;

struct ExportWorld : SearchWorld {
  ExportWorld() {
    Board("ALLE", {{"ALLE.001", "QQ2XYZ", "Treffen", "12.03.94", "Treffen am Sonntag\r\n", 1},
                   {"ALLE.002", "QQ3ABC", "Relais", "13.03.94", "Relais aus\r\n", 0}});
    Board("SAT", {{"SAT.001", "QQ4DEF", "AO-40", "14.03.94", "Bake gehoert\r\n", 1}});
  }
  int Run(const std::string& boards, ExportFormat format, const std::string& target) {
    lines.clear();
    ExportRequest r;
    r.boards = boards;
    r.format = format;
    r.target = target;
    r.home = dir.At("home");
    r.lock_wait_ms = 0;
    BoardExport e(store, fs);
    return e.Run(r, [&](std::string_view l) { lines.emplace_back(l); }, &summary);
  }
  std::vector<std::string> lines;
  ExportSummary summary;
};

TEST(ExportTargetHost, HomeKeepsItsCaseDosPathsGoThroughTheDrives) {
  ExportWorld w;
  w.dir.Dir("Out");
  const std::string home = "/home/qq1abc";
  struct Row {
    const char* target;
    std::string host;
  };
  const Row rows[] = {
      {"~/Mail/packet", home + "/Mail/packet"},
      {"~/Mail/packet/", home + "/Mail/packet"},
      {"~", home},
      {"~/Post/\x9A" "bersee", home + "/Post/\xC3\x9C" "bersee"},
      {"C:\\OUT\\", w.dir.At("Out")},  // an existing name in its case
      {"c:/out/NEU", w.dir.At("Out/NEU")},
      {"~other/x", w.dir.At("~other/x")},  // only "~" alone or "~/" is home
      {"/srv/Mail/packet/", "/srv/Mail/packet"},  // a host path as the shell gives it
      {"/", "/"},
      {"\\OUT", w.dir.At("Out")},  // "\" begins a DOS path
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.target);
    int err = -1;
    EXPECT_EQ(ExportTargetHost(w.fs, r.target, home, &err), r.host);
    EXPECT_EQ(err, 0);
  }
  int err = 0;
  EXPECT_EQ(ExportTargetHost(w.fs, "Q:\\OUT", home, &err), std::nullopt);
  EXPECT_EQ(err, dos::kInvalidDrive);
}

TEST(BoardExport, EveryMailOnceAndJustTheNewOnesNextTime) {
  CentralEuropeanTime cet;
  ExportWorld w;
  EXPECT_EQ(w.Run("*", ExportFormat::kMbox, "~/Mail/packet"), kExitNormal);
  EXPECT_EQ(w.lines, std::vector<std::string>{"velk EXPORT: 2 Rubriken, 3 Mails exportiert, 0 schon vorhanden"});
  const std::string alle = w.dir.Read("home/Mail/packet/ALLE.mbox");
  EXPECT_NE(alle.find("Subject: Treffen\n"), std::string::npos);
  EXPECT_NE(alle.find("Subject: Relais\n"), std::string::npos);
  EXPECT_LT(alle.find("Subject: Treffen\n"), alle.find("Subject: Relais\n")) << "index order";
  EXPECT_NE(w.dir.Read("home/Mail/packet/SAT.mbox").find("Bake gehoert\n"), std::string::npos);

  EXPECT_EQ(w.Run("*", ExportFormat::kMbox, "~/Mail/packet"), kExitNormal);
  EXPECT_EQ(w.lines, std::vector<std::string>{"velk EXPORT: 2 Rubriken, 0 Mails exportiert, 3 schon vorhanden"});
  EXPECT_EQ(w.dir.Read("home/Mail/packet/ALLE.mbox"), alle) << "nothing added";

  // A new mail filed into ALLE: just that one goes out.
  w.Board("ALLE", {{"ALLE.001", "QQ2XYZ", "Treffen", "12.03.94", "Treffen am Sonntag\r\n", 1},
                   {"ALLE.002", "QQ3ABC", "Relais", "13.03.94", "Relais aus\r\n", 0},
                   {"ALLE.003", "QQ5GHI", "Neu", "15.03.94", "Neu hier\r\n", 1}});
  EXPECT_EQ(w.Run("ALLE", ExportFormat::kMbox, "~/Mail/packet"), kExitNormal);
  EXPECT_EQ(w.lines, std::vector<std::string>{"velk EXPORT: 1 Rubrik, 1 Mail exportiert, 2 schon vorhanden"});
  const std::string after = w.dir.Read("home/Mail/packet/ALLE.mbox");
  EXPECT_EQ(after.substr(0, alle.size()), alle);
  EXPECT_NE(after.find("Subject: Neu\n", alle.size()), std::string::npos);

  // The same for a Maildir, and for JSON Lines, both on a DOS path.
  for (ExportFormat f : {ExportFormat::kMaildir, ExportFormat::kJson}) {
    EXPECT_EQ(w.Run("SAT,ALLE", f, "C:\\OUT"), kExitNormal);
    EXPECT_EQ(w.summary.exported, 4);
    EXPECT_EQ(w.Run("SAT,ALLE", f, "C:\\OUT"), kExitNormal);
    EXPECT_EQ(w.summary.exported, 0);
    EXPECT_EQ(w.summary.already, 4);
  }
  EXPECT_EQ(w.dir.List("OUT"),
            (std::vector<std::string>{"ALLE", "ALLE.jsonl", "SAT", "SAT.jsonl"}));
  EXPECT_EQ(w.dir.List("OUT/ALLE/new").size(), 2u);
  EXPECT_EQ(w.dir.List("OUT/ALLE/cur").size(), 1u);
}

TEST(BoardExport, WhatCannotBeDoneIsNamedAndTheRestIsExported) {
  CentralEuropeanTime cet;
  ExportWorld w;
  // A target that cannot be made: below a file.
  w.dir.File("FILE.TXT", "x");
  EXPECT_EQ(w.Run("*", ExportFormat::kMbox, "C:\\FILE.TXT\\OUT"), kExitFatal);
  ASSERT_EQ(w.lines.size(), 1u);
  EXPECT_EQ(w.lines[0].substr(0, 49), "velk EXPORT: kann nicht nach C:\\FILE.TXT\\OUT schr");
  EXPECT_NE(w.lines[0].find(w.dir.At("FILE.TXT/OUT")), std::string::npos) << w.lines[0];

  EXPECT_EQ(w.Run("ALLE,NOPE", ExportFormat::kMbox, "C:\\OUT"), kExitFatal);
  EXPECT_EQ(w.lines, std::vector<std::string>{"velk EXPORT: keine Rubrik passt zu \"NOPE\""});
  EXPECT_FALSE(w.dir.Exists("OUT"));

  // One board locked by another program, one message file gone.
  w.dir.File("OUT/SAT.mbox.lock", "4711\n");
  std::filesystem::remove(w.dir.At("MAIL/ALLE/ALLE.002"));
  EXPECT_EQ(w.Run("*", ExportFormat::kMbox, "C:\\OUT"), kExitFatal);
  EXPECT_EQ(w.lines, (std::vector<std::string>{
                         "velk EXPORT: C:\\MAIL\\ALLE\\ALLE.002: Datei nicht gefunden",
                         "velk EXPORT: " + w.dir.At("OUT/SAT.mbox.lock") + ": Datei von einem anderen Programm gesperrt",
                         "velk EXPORT: 2 Rubriken, 1 Mail exportiert, 0 schon vorhanden",
                     }));
  EXPECT_EQ(w.dir.Read("OUT/SAT.mbox"), "");
  EXPECT_EQ(w.dir.Read("OUT/SAT.mbox.lock"), "4711\n");
}

// A failing disk leaves no half mail in an mbox and no stray file in a
// Maildir, and the failure is named.
TEST(BoardExport, AFailedWriteIsCutBackAndNamed) {
  CentralEuropeanTime cet;
  ExportWorld w;
  ASSERT_EQ(w.Run("SAT", ExportFormat::kMbox, "C:\\OUT"), kExitNormal);
  const std::string sat = w.dir.Read("OUT/SAT.mbox");
  w.Board("SAT", {{"SAT.001", "QQ4DEF", "AO-40", "14.03.94", "Bake gehoert\r\n", 1},
                  {"SAT.002", "QQ4DEF", "AO-51", "15.03.94", "Noch eine Bake\r\n", 1}});
  {
    // The first write is the dot-lock's process id, the second the mails.
    FileFault disk_full(FileCall::kWrite, 2, ENOSPC);
    EXPECT_EQ(w.Run("SAT", ExportFormat::kMbox, "C:\\OUT"), kExitFatal);
    EXPECT_TRUE(disk_full.fired());
  }
  EXPECT_EQ(w.lines, (std::vector<std::string>{
                         "velk EXPORT: " + w.dir.At("OUT/SAT.mbox") + ": Schreibfehler auf Diskette/Platte",
                         "velk EXPORT: 1 Rubrik, 0 Mails exportiert, 1 schon vorhanden",
                     }));
  EXPECT_EQ(w.dir.Read("OUT/SAT.mbox"), sat) << "cut back to what it held";
  EXPECT_FALSE(w.dir.Exists("OUT/SAT.mbox.lock"));
  EXPECT_EQ(w.Run("SAT", ExportFormat::kMbox, "C:\\OUT"), kExitNormal) << "the next run adds it";
  EXPECT_EQ(w.summary.exported, 1);
  {
    FileFault lock_not_written(FileCall::kWrite, 1, ENOSPC);
    EXPECT_EQ(w.Run("SAT", ExportFormat::kMbox, "C:\\OUT"), kExitFatal);
  }
  EXPECT_EQ(w.lines[0], "velk EXPORT: " + w.dir.At("OUT/SAT.mbox.lock") + ": Schreibfehler auf Diskette/Platte");
  EXPECT_FALSE(w.dir.Exists("OUT/SAT.mbox.lock"));

  {
    FileFault rename_fails(FileCall::kRename, 2);
    EXPECT_EQ(w.Run("SAT", ExportFormat::kMaildir, "C:\\MD"), kExitFatal);
  }
  EXPECT_EQ(w.summary.exported, 1);
  EXPECT_EQ(w.summary.problems, 1);
  EXPECT_EQ(w.dir.List("MD/SAT/new").size(), 1u);
  EXPECT_EQ(w.dir.List("MD/SAT/tmp"), std::vector<std::string>{}) << "no temp file left";
  EXPECT_EQ(w.Run("SAT", ExportFormat::kMaildir, "C:\\MD"), kExitNormal);
  EXPECT_EQ(w.summary.exported, 1);
  EXPECT_EQ(w.summary.already, 1);
}

}  // namespace
}  // namespace velk
