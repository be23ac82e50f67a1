// Links, directories and devices planted where the board store keeps its
// files: nothing outside the installation changes, the run names what it
// refused (once), and goes on with the next board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "boards/board_store.h"
#include "tests/store_world.h"

namespace velk {
namespace {

using testing::FileMail;
using testing::FromSubjectHeader;
using testing::StoreWorld;

const char kMail[] = "From: QQ2XYZ\r\nSubject: Test\r\n\r\nText\r\n";

struct RefusalWorld : StoreWorld {
  RefusalWorld() {
    definitions.HeaderTable = {FromSubjectHeader()};
    dir.File("OUTSIDE/victim", victim);
    dir.Dir("OUTSIDE/dir");
  }
  // A link at rel (below the tree) to what lies outside the installation.
  void Link(const std::string& rel, const std::string& target) const {
    ASSERT_EQ(symlink(target.c_str(), dir.At(rel).c_str()), 0) << rel;
  }
  bool File(const std::string& board) { return FileMail(store, board, kMail); }
  void ExpectOutsideUnchanged() const {
    EXPECT_EQ(dir.Read("OUTSIDE/victim"), victim);
    EXPECT_EQ(dir.List("OUTSIDE"), (std::vector<std::string>{"dir", "victim"}));
    EXPECT_EQ(dir.List("OUTSIDE/dir"), std::vector<std::string>{});
  }
  const std::vector<std::string>& Messages() const { return reporter.messages; }
  // A mail, so that reading it through a link would show.
  const std::string victim = kMail;
};

TEST(StoreRefusals, NothingPlantedForABoardIsFollowedAndTheRunGoesOn) {
  struct Row {
    const char* note;
    std::function<void(RefusalWorld&)> plant;
    std::string message;
  } rows[] = {
      {"index file a link to a file outside",
       [](RefusalWorld& w) { w.Link("INDEX/ALLE.Dir", w.dir.At("OUTSIDE/victim")); },
       "nicht angefasst (Verweis): C:\\INDEX\\ALLE.Dir"},
      {"index file a link pointing nowhere",
       [](RefusalWorld& w) { w.Link("INDEX/ALLE.Dir", w.dir.At("OUTSIDE/new")); },
       "nicht angefasst (Verweis): C:\\INDEX\\ALLE.Dir"},
      {"index file a directory", [](RefusalWorld& w) { w.dir.Dir("INDEX/ALLE.Dir"); },
       "nicht angefasst (Verzeichnis): C:\\INDEX\\ALLE.Dir"},
      {"index file a FIFO", [](RefusalWorld& w) { mkfifo(w.dir.At("INDEX/ALLE.Dir").c_str(), 0600); },
       "nicht angefasst (Ger\x84t/FIFO): C:\\INDEX\\ALLE.Dir"},
      {"lock file a link", [](RefusalWorld& w) { w.Link("INDEX/ALLE.Lck", w.dir.At("OUTSIDE/victim")); },
       "nicht angefasst (Verweis): C:\\INDEX\\ALLE.Lck"},
      {"board directory a link to a directory outside",
       [](RefusalWorld& w) { w.Link("MAIL/ALLE", w.dir.At("OUTSIDE/dir")); },
       "nicht angefasst (Verweis): C:\\MAIL\\ALLE"},
      {"board directory a FIFO", [](RefusalWorld& w) { mkfifo(w.dir.At("MAIL/ALLE").c_str(), 0600); },
       "nicht angefasst (Ger\x84t/FIFO): C:\\MAIL\\ALLE"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    RefusalWorld w;
    r.plant(w);
    w.store.LoadBoardList();
    EXPECT_EQ(w.store.FindBoard("ALLE"), 0) << "a link is no board";
    EXPECT_FALSE(w.File("ALLE"));
    EXPECT_FALSE(w.File("ALLE"));
    EXPECT_EQ(w.Messages(), std::vector<std::string>{r.message}) << "named once";
    EXPECT_FALSE(w.store.MakeDurable()) << "the filer keeps its input";
    // The next board is filed as ever.
    EXPECT_TRUE(w.File("SAT"));
    EXPECT_TRUE(w.store.MakeDurable());
    EXPECT_TRUE(w.dir.Exists("MAIL/SAT/SAT.001"));
    w.store.SaveBoardList();
    w.ExpectOutsideUnchanged();
    EXPECT_EQ(w.store.FindBoard("ALLE"), 0);
    if (w.dir.Exists("MAIL/ALLE/.")) {
      EXPECT_EQ(w.dir.List("MAIL/ALLE"), std::vector<std::string>{});
    }
  }
}

// VELK.RUB that is no file: a message instead of a hang, no marks, and
// it is left as it is.
TEST(StoreRefusals, AnOverviewFileThatIsNoFile) {
  struct Row {
    const char* note;
    std::function<void(RefusalWorld&)> plant;
    std::string kind;
  } rows[] = {
      {"a link to /dev/zero", [](RefusalWorld& w) { w.Link("INDEX/VELK.RUB", "/dev/zero"); }, "Verweis"},
      {"a link to a file outside", [](RefusalWorld& w) { w.Link("INDEX/VELK.RUB", w.dir.At("OUTSIDE/victim")); },
       "Verweis"},
      {"a FIFO nobody writes to", [](RefusalWorld& w) { mkfifo(w.dir.At("INDEX/VELK.RUB").c_str(), 0600); },
       "Ger\x84t/FIFO"},
      {"a directory", [](RefusalWorld& w) { w.dir.Dir("INDEX/VELK.RUB"); }, "Verzeichnis"},
      {"a device (when the test may make one)",
       [](RefusalWorld& w) {
         // Only root may make a device node; then it is the endless one.
         if (mknod(w.dir.At("INDEX/VELK.RUB").c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
           mkfifo(w.dir.At("INDEX/VELK.RUB").c_str(), 0600);
         }
       },
       "Ger\x84t/FIFO"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    RefusalWorld w;
    w.dir.Dir("MAIL/ALLE");
    r.plant(w);
    struct stat before {};
    lstat(w.dir.At("INDEX/VELK.RUB").c_str(), &before);
    const auto start = std::chrono::steady_clock::now();
    w.store.LoadBoardList();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "no endless read";
    ASSERT_EQ(w.store.list().count(), 1);
    EXPECT_EQ(w.store.list().at(1).mark, 0);
    w.store.list().at(1).mark = 1;
    w.store.SaveBoardList();
    EXPECT_EQ(w.Messages(), std::vector<std::string>{"nicht angefasst (" + r.kind + "): C:\\INDEX\\VELK.RUB"});
    struct stat after {};
    lstat(w.dir.At("INDEX/VELK.RUB").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    w.ExpectOutsideUnchanged();
  }
}

// A link where a message file is: its number is taken, it is neither
// listed, read nor adopted, and what it points to stays as it is.
TEST(StoreRefusals, AMessageFileThatIsALink) {
  RefusalWorld w;
  w.dir.Dir("MAIL/ALLE");
  w.Link("MAIL/ALLE/ALLE.001", w.dir.At("OUTSIDE/victim"));
  w.store.LoadBoardList();
  EXPECT_TRUE(w.File("ALLE"));
  EXPECT_TRUE(w.store.MakeDurable());
  const std::vector<IndexRecord> stored = DecodeIndexFile(w.dir.Read("INDEX/ALLE.Dir"), 10);
  ASSERT_EQ(stored.size(), 1u) << "the link is no orphan";
  EXPECT_EQ(stored[0].file_name, "ALLE.002");
  w.store.SortBoardList();
  w.store.list().current = w.store.FindBoard("ALLE");
  w.store.RebuildIndex();
  ASSERT_EQ(w.store.index().count, 1);
  EXPECT_EQ(w.store.index().records[0].file_name, "ALLE.002");
  IndexRecord r;
  r.file_name = "ALLE.001";
  EXPECT_EQ(w.store.RecognizeHeader(r), -1) << "not read through the link";
  EXPECT_EQ(r.call, "");
  w.ExpectOutsideUnchanged();
}

// The list's write-back of an index that became a link meanwhile, and of
// one that was a link when the list opened.
TEST(StoreRefusals, TheListNeverWritesAnIndexThroughALink) {
  for (bool at_load : {true, false}) {
    SCOPED_TRACE(at_load ? "a link when loaded" : "a link planted while the list was open");
    RefusalWorld w;
    w.store.LoadBoardList();
    ASSERT_TRUE(w.File("ALLE"));
    ASSERT_TRUE(w.store.MakeDurable());
    const std::string index = w.dir.Read("INDEX/ALLE.Dir");
    if (at_load) {
      std::filesystem::remove(w.dir.At("INDEX/ALLE.Dir"));
      w.Link("INDEX/ALLE.Dir", w.dir.At("OUTSIDE/victim"));
    }
    w.store.SortBoardList();
    w.store.list().current = w.store.FindBoard("ALLE");
    w.store.LoadIndex(w.store.IndexFilePath().view());
    ASSERT_EQ(w.store.index().count, 1) << "shown from the directory, or from the file";
    if (!at_load) {
      std::filesystem::remove(w.dir.At("INDEX/ALLE.Dir"));
      w.Link("INDEX/ALLE.Dir", w.dir.At("OUTSIDE/victim"));
    }
    w.store.index().records.SetMark(0, 0);
    w.store.WriteIndex(w.store.IndexFilePath().view());
    EXPECT_TRUE(std::filesystem::is_symlink(w.dir.At("INDEX/ALLE.Dir")));
    EXPECT_EQ(w.Messages(), std::vector<std::string>{"nicht angefasst (Verweis): C:\\INDEX\\ALLE.Dir"});
    w.ExpectOutsideUnchanged();
  }
}

}  // namespace
}  // namespace velk
