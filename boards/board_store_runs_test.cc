// The board store when several runs use it at once: numbers claimed
// without replacing, temp files and orphans of runs that are gone, the
// index written back over what others appended, VELK.RUB merged, and
// paths of any length.  A second run is a second BoardStore on the same
// directories.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "boards/board_store.h"
#include "platform/file_calls.h"
#include "tests/store_world.h"

namespace velk {
namespace {

using testing::FatalText;
using testing::FileMail;
using testing::FileNow;
using testing::AgeFile;
using testing::FromSubjectHeader;
using testing::StoreWorld;

std::string Mail(const std::string& call, const std::string& subject) {
  return "From: " + call + "\r\nSubject: " + subject + "\r\n\r\nText\r\n";
}

struct RunsWorld : StoreWorld {
  RunsWorld() {
    definitions.HeaderTable = {FromSubjectHeader()};
    store.LoadBoardList();
  }
  /// Another run on the same installation.
  std::unique_ptr<BoardStore> OtherRun() {
    auto other = std::make_unique<BoardStore>(fs, settings, definitions, months, scanner, heap, reporter);
    other->LoadBoardList();
    return other;
  }
  std::vector<IndexRecord> Stored(const std::string& board) const {
    return DecodeIndexFile(dir.Read("INDEX/" + board + ".Dir"), 100000);
  }
  std::vector<std::string> FileNames(const std::string& board) const {
    std::vector<std::string> names;
    for (const IndexRecord& r : Stored(board)) names.push_back(r.file_name.str() + (r.mark == 1 ? "*" : ""));
    return names;
  }
  void Select(const std::string& board) {
    store.LoadBoardList();
    store.SortBoardList();
    store.list().current = store.FindBoard(board);
  }
  /// Two mails in ALLE, its list loaded.
  void TwoMailsLoaded() {
    FileNow(store, "ALLE", Mail("QQ1AAA", "Eins"));
    FileNow(store, "ALLE", Mail("QQ2BBB", "Zwei"));
    Select("ALLE");
    store.LoadIndex(store.IndexFilePath().view());
  }
};

// ---- claiming a number ------------------------------------------------------------

// A message is held in memory while it is written, then waits as a
// hidden temp file that no listing shows until it is filed; a number
// another run took meanwhile moves it on, and nothing of the other run's
// is replaced.
TEST(FileMessage, ANumberTakenMeanwhileMovesOnAndNothingIsReplaced) {
  RunsWorld w;
  w.store.SetFilingThreads(0);
  const PString p = w.store.NewMessagePath("ALLE");
  ASSERT_EQ(p, "C:\\MAIL\\ALLE\\ALLE.001");
  TextWriter out;
  ASSERT_EQ(w.store.CreateMessageFile(p.view(), out), 0);
  out.Write(Mail("QQ2XYZ", "Meins"));
  ASSERT_EQ(out.Close(), 0);
  EXPECT_EQ(w.dir.List("MAIL/ALLE"), std::vector<std::string>{}) << "held";

  // Meanwhile another run files two mails into the board.
  auto other = w.OtherRun();
  EXPECT_TRUE(FileNow(*other, "ALLE", Mail("QQ3DEF", "Des anderen")));
  EXPECT_TRUE(FileNow(*other, "ALLE", Mail("QQ3DEF", "Auch")));
  EXPECT_TRUE(w.store.AppendIndexRecord(p.view()));
  const std::vector<std::string> waiting = w.dir.List("MAIL/ALLE");
  ASSERT_EQ(waiting.size(), 3u);
  EXPECT_EQ(waiting[0].substr(0, 10), ".velk-new-");
  EXPECT_TRUE(w.store.MakeDurable());
  EXPECT_EQ(w.dir.List("MAIL/ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002", "ALLE.003"}));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"), Mail("QQ3DEF", "Des anderen"));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.003"), Mail("QQ2XYZ", "Meins"));
  ASSERT_EQ(w.Stored("ALLE").size(), 3u);
  EXPECT_EQ(w.Stored("ALLE")[2].file_name, "ALLE.003");
  EXPECT_EQ(w.Stored("ALLE")[2].subject, "Meins");
  EXPECT_EQ(w.Stored("ALLE")[2].size, static_cast<int32_t>(Mail("QQ2XYZ", "Meins").size()));
  EXPECT_TRUE(w.store.MakeDurable());
  // The next one goes on after the numbers known taken.
  EXPECT_TRUE(FileNow(w.store, "ALLE", Mail("QQ2XYZ", "Noch")));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.004"), Mail("QQ2XYZ", "Noch"));
}

// The board emptied and removed by another hand (the message list of a
// second terminal) while a mail was held: its directory is made again and
// the mail filed, whether the filer's thread or a lane writes it.
TEST(FileMessage, ABoardRemovedWhileAMailIsHeldIsMadeAgain) {
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(threads);
    RunsWorld w;
    w.store.SetFilingThreads(threads);
    ASSERT_TRUE(FileNow(w.store, "ALLE", Mail("QQ1AAA", "Erste")));
    const PString p = w.store.NextMessagePath("ALLE");
    TextWriter out;
    ASSERT_EQ(w.store.CreateMessageFile(p.view(), out), 0);
    out.Write(Mail("QQ2XYZ", "Gehalten"));
    ASSERT_EQ(out.Close(), 0);
    std::filesystem::remove_all(w.dir.At("MAIL/ALLE"));
    std::filesystem::remove(w.dir.At("INDEX/ALLE.Dir"));
    EXPECT_TRUE(w.store.AppendIndexRecord(p.view()));
    EXPECT_TRUE(w.store.MakeDurable());
    EXPECT_EQ(w.dir.List("MAIL/ALLE"), std::vector<std::string>{"ALLE.002"});
    EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.002"), Mail("QQ2XYZ", "Gehalten"));
    EXPECT_EQ(w.FileNames("ALLE"), std::vector<std::string>{"ALLE.002*"});
  }
}

// Two runs write a message each at once, both having found the same
// number free: the later claim moves on, and each file holds its own mail.
TEST(FileMessage, TwoRunsWritingAtOnceNeverShareAFile) {
  RunsWorld w;
  auto other = w.OtherRun();
  BoardStore* runs[2] = {&w.store, other.get()};
  auto mail = [](int k, int round) { return Mail("QQ" + std::to_string(k) + "AB", "Runde " + std::to_string(round)); };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    PString paths[2];
    for (int k = 0; k < 2; ++k) {
      paths[k] = runs[k]->NewMessagePath("ALLE");
      TextWriter out;
      ASSERT_EQ(runs[k]->CreateMessageFile(paths[k].view(), out), 0);
      out.Write(mail(k, round));
      ASSERT_EQ(out.Close(), 0);
    }
    EXPECT_EQ(paths[0], paths[1]);
    for (int k = 0; k < 2; ++k) {
      EXPECT_TRUE(runs[k]->AppendIndexRecord(paths[k].view()));
      EXPECT_TRUE(runs[k]->MakeDurable());
    }
  }
  // Every record names its own file, which holds the mail it describes.
  const std::vector<IndexRecord> stored = w.Stored("ALLE");
  ASSERT_EQ(stored.size(), 6u);
  for (size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    const int k = static_cast<int>(i % 2);
    const int round = static_cast<int>(i / 2);
    EXPECT_EQ(stored[i].file_name.str(), "ALLE.00" + std::to_string(i + 1));
    EXPECT_EQ(w.dir.Read("MAIL/ALLE/" + stored[i].file_name.str()), mail(k, round));
    EXPECT_EQ(stored[i].call.str(), "QQ" + std::to_string(k) + "AB");
  }
}

// Mails wait under their temp names until a batch is full or the filer
// makes them durable; one sync of the file system covers a batch.
TEST(FileMessage, ABatchOfMailsTakesOneSyncOfTheFileSystem) {
  RunsWorld w;
  w.store.SetFilingThreads(0);
  const size_t batch = static_cast<size_t>(kFilingBatch);
  FileFault counting(FileCall::kFsync, 0);
  for (size_t i = 0; i < batch; ++i) ASSERT_TRUE(FileMail(w.store, "ALLE", Mail("QQ1AAA", "Nr " + std::to_string(i))));
  EXPECT_EQ(w.Stored("ALLE").size(), batch) << "the last one filed the batch";
  EXPECT_EQ(counting.calls(), 1);
  ASSERT_TRUE(FileMail(w.store, "ALLE", Mail("QQ1AAA", "Noch einer")));
  EXPECT_EQ(w.Stored("ALLE").size(), batch) << "waits for the next batch";
  EXPECT_TRUE(w.store.MakeDurable());
  ASSERT_EQ(w.Stored("ALLE").size(), batch + 1);
  // Both batches' syncs, the index file, the board directory, and the
  // directories that got the new board and the new index.
  EXPECT_EQ(counting.calls(), 1 + 1 + 1 + 1 + 1 + 1);
  EXPECT_EQ(w.Stored("ALLE")[batch].file_name.str(), "ALLE." + MessageNumberText(static_cast<int>(batch) + 1).str());
  EXPECT_EQ(w.Stored("ALLE")[batch].subject, "Noch einer");
}

// With threads, a batch's files are written beside the filer and its sync
// runs while the next batches are cut; a batch is named once synced, at
// the latest when the batch after the next one is taken, or when the
// filer makes everything durable.
TEST(FileMessage, WithThreadsABatchIsNamedOnceSynced) {
  RunsWorld w;
  w.store.SetFilingThreads(3);
  const size_t batch = static_cast<size_t>(kFilingBatch);
  FileFault counting(FileCall::kFsync, 0);
  const std::vector<std::string> boards = {"ALLE", "DX", "TECHNIK"};
  auto call_of = [](const std::string& board) { return "QQ" + std::to_string(board.size()) + "AB"; };
  for (const std::string& board : boards) {
    for (size_t i = 0; i < batch; ++i) {
      ASSERT_TRUE(FileMail(w.store, board, Mail(call_of(board), "Nr " + std::to_string(i))));
    }
    if (board == "ALLE") EXPECT_FALSE(w.dir.Exists("INDEX/ALLE.Dir")) << "not synced yet";
  }
  EXPECT_EQ(w.Stored("ALLE").size(), batch) << "synced by the time the third batch is taken";
  EXPECT_FALSE(w.dir.Exists("INDEX/TECHNIK.Dir"));
  EXPECT_TRUE(w.store.MakeDurable());
  // The batches' syncs (one may cover several), the index files and board
  // directories, and the directories that got the new boards and indexes.
  EXPECT_GE(counting.calls(), 1 + 3 + 3 + 1 + 1);
  EXPECT_LE(counting.calls(), 3 + 3 + 3 + 1 + 1);
  for (const std::string& board : boards) {
    SCOPED_TRACE(board);
    const std::vector<IndexRecord> stored = w.Stored(board);
    ASSERT_EQ(stored.size(), batch);
    for (size_t i = 0; i < batch; ++i) {
      const std::string file = board + "." + MessageNumberText(static_cast<int>(i) + 1).str();
      ASSERT_EQ(stored[i].file_name.str(), file);
      ASSERT_EQ(stored[i].subject.str(), "Nr " + std::to_string(i));
      ASSERT_EQ(w.dir.Read("MAIL/" + board + "/" + file), Mail(call_of(board), "Nr " + std::to_string(i)));
    }
    EXPECT_EQ(w.dir.List("MAIL/" + board).size(), batch) << "no temp file left";
  }
  EXPECT_EQ(w.dir.List("MAIL"), boards) << "no holder left";
}

// A process allowed few files still files every mail: the board
// directories kept open give up their descriptors when one is short.
TEST(FileMessage, FewFileDescriptorsMakeSmallerBatches) {
  RunsWorld w;
  int open_now = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++open_now;
  }
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit few = old;
  few.rlim_cur = static_cast<rlim_t>(open_now + 40);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  bool all = true;
  for (int i = 0; i < 150; ++i) all = FileMail(w.store, "ALLE", Mail("QQ1AAA", "Nr " + std::to_string(i))) && all;
  all = w.store.MakeDurable() && all;
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_TRUE(all);
  const std::vector<IndexRecord> stored = w.Stored("ALLE");
  ASSERT_EQ(stored.size(), 150u);
  EXPECT_EQ(stored[149].subject, "Nr 149");
  EXPECT_EQ(stored[149].file_name, "ALLE.150");
}

// A run that ends before its message was filed leaves no temp file.
TEST(FileMessage, AMessageNeverFiledLeavesNothing) {
  RunsWorld w;
  {
    auto other = w.OtherRun();
    const PString p = other->NewMessagePath("ALLE");
    TextWriter out;
    ASSERT_EQ(other->CreateMessageFile(p.view(), out), 0);
    out.Write("halb");
    out.Close();
  }
  EXPECT_EQ(w.dir.List("MAIL/ALLE"), std::vector<std::string>{});
  EXPECT_FALSE(w.dir.Exists("INDEX/ALLE.Dir"));
}

// What reaches the disk for a run's mails: each message file with one
// write and one rename, each board's records of a batch with one write,
// one sync of the file system for the batch, then the index files and
// the directories that changed; the run's holder goes at the end.
TEST(FileMessage, EachMailIsOneWriteAndOneRenameAndEachBoardOneIndexWrite) {
  RunsWorld w;
  const char* const boards[] = {"ALLE", "SAT", "TECHNIK"};
  FileFault journal(FileCall::kWrite, 0);
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(FileMail(w.store, boards[i % 3], Mail("QQ1AAA", "Nr " + std::to_string(i))));
  }
  ASSERT_TRUE(w.store.MakeDurable());
  std::map<FileCall, int> calls;
  int whole_fs = 0;
  for (const FileCallRecord& r : journal.journal()) {
    ++calls[r.call];
    whole_fs += r.whole_file_system ? 1 : 0;
  }
  EXPECT_EQ(calls[FileCall::kWrite], 30 + 3);
  EXPECT_EQ(calls[FileCall::kRename], 30);
  EXPECT_EQ(whole_fs, 1);
  // The batch, three index files, three board directories, GENPATH and
  // INDEXPATH (which got new names).
  EXPECT_EQ(calls[FileCall::kFsync], 1 + 3 + 3 + 2);
  EXPECT_EQ(calls[FileCall::kUnlink], 1) << "the run's holder";
  EXPECT_EQ(w.dir.List("MAIL"), (std::vector<std::string>{"ALLE", "SAT", "TECHNIK"}));
  for (const char* b : boards) {
    SCOPED_TRACE(b);
    EXPECT_EQ(w.Stored(b).size(), 10u);
    EXPECT_EQ(w.dir.List(std::string("MAIL/") + b).size(), 10u);
  }
  EXPECT_EQ(w.dir.Read("MAIL/TECHNIK/TECHNIK.010"), Mail("QQ1AAA", "Nr 29"));
}

// NextMessagePath takes the number the run knows free without a look at
// its name; a file made there by other means meanwhile is never written
// over: the message moves on when it is filed.
TEST(FileMessage, NextMessagePathDoesNotLookAndTheClaimMovesOn) {
  RunsWorld w;
  EXPECT_EQ(w.store.NextMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.001");
  w.dir.File("MAIL/ALLE/ALLE.001", "von Hand");
  EXPECT_EQ(w.store.NextMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.001") << "not looked at";
  const PString p = w.store.NextMessagePath("ALLE");
  TextWriter out;
  ASSERT_EQ(w.store.CreateMessageFile(p.view(), out), 0);
  out.Write(Mail("QQ2XYZ", "Meins"));
  ASSERT_EQ(out.Close(), 0);
  EXPECT_TRUE(w.store.AppendIndexRecord(p.view()));
  EXPECT_TRUE(w.store.MakeDurable());
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"), "von Hand");
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.002"), Mail("QQ2XYZ", "Meins"));
  EXPECT_EQ(w.FileNames("ALLE"), (std::vector<std::string>{"ALLE.001*", "ALLE.002*"}))
      << "the file by other hands adopted, the mail under the next number";
  EXPECT_EQ(w.Stored("ALLE")[1].subject, "Meins");
  EXPECT_EQ(w.store.NextMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.003");
}

// A message's record comes from the bytes the filer wrote, or from its
// file when it was too long to hold: the same record either way, its
// size every byte and its time the moment it was written.
TEST(FileMessage, TheRecordOfAHeldMessageAndOfOneTooLongToHold) {
  struct Row {
    const char* what;
    size_t body;
  } rows[] = {{"short", 10}, {"held whole", kMessageHeld / 2}, {"too long to hold", kMessageHeld + 100}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RunsWorld w;
    const std::string text = Mail("QQ4GHI", "Lang") + std::string(r.body, 'x') + "\r\n";
    const int64_t before = static_cast<int64_t>(time(nullptr));
    ASSERT_TRUE(FileNow(w.store, "ALLE", text));
    const int64_t after = static_cast<int64_t>(time(nullptr));
    ASSERT_EQ(w.Stored("ALLE").size(), 1u);
    const IndexRecord rec = w.Stored("ALLE")[0];
    EXPECT_EQ(rec.call, "QQ4GHI");
    EXPECT_EQ(rec.subject, "Lang");
    EXPECT_EQ(rec.size, static_cast<int32_t>(text.size()));
    EXPECT_GE(rec.file_time, PackDosTime(before) & ~1u);
    EXPECT_LE(rec.file_time, PackDosTime(after + 2));
    EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"), text);
  }
}

// ---- what a crash leaves ----------------------------------------------------------

// The first lock of a run removes temp files nobody holds (a run killed
// while writing) and adopts message files that have no record (killed
// between the claim and the record); a temp file a live run holds stays,
// and so does one just made (its maker locks it a moment later).
TEST(Sweep, LeftoversOfDeadRunsGoLiveOnesStay) {
  RunsWorld w;
  w.dir.File("MAIL/ALLE/.velk-new-99999-1", "abgebrochen");
  w.dir.File("MAIL/ALLE/ALLE.001", Mail("QQ9ZZZ", "Waise"));
  w.dir.File("MAIL/ALLE/.velk-new-99999-2", "lebt noch");
  w.dir.File("MAIL/ALLE/.velk-new-99999-3", "eben gemacht");
  AgeFile(w.dir.At("MAIL/ALLE/.velk-new-99999-1"));
  AgeFile(w.dir.At("MAIL/ALLE/.velk-new-99999-2"));
  Directory board;
  ASSERT_EQ(board.Open(w.dir.At("MAIL/ALLE")), 0);
  RegularFile live;
  ASSERT_EQ(live.Open(board, ".velk-new-99999-2", RegularFile::Mode::kRead), 0);
  ASSERT_EQ(live.Lock(), 0);

  EXPECT_TRUE(FileNow(w.store, "ALLE", Mail("QQ2XYZ", "Neu")));
  EXPECT_EQ(w.dir.List("MAIL/ALLE"),
            (std::vector<std::string>{".velk-new-99999-2", ".velk-new-99999-3", "ALLE.001", "ALLE.002"}));
  EXPECT_EQ(w.FileNames("ALLE"), (std::vector<std::string>{"ALLE.001*", "ALLE.002*"}));
  EXPECT_EQ(w.Stored("ALLE")[0].subject, "Waise");

  // Once a run: a leftover that appears later waits for the next run.
  live.Close();
  FileNow(w.store, "ALLE", Mail("QQ2XYZ", "Neu"));
  EXPECT_TRUE(w.dir.Exists("MAIL/ALLE/.velk-new-99999-2"));
  FileNow(*w.OtherRun(), "ALLE", Mail("QQ2XYZ", "Neu"));
  EXPECT_FALSE(w.dir.Exists("MAIL/ALLE/.velk-new-99999-2"));
  EXPECT_EQ(w.FileNames("ALLE").size(), 4u) << "the orphan adopted once";
}

// A message file is an orphan unless a record names it, in any case; a
// record of another board's file, or of a name that only begins like one
// of the board's, names none.  An index longer than one read shows it.
TEST(Sweep, AdoptsTheMessageFilesNoRecordNames) {
  RunsWorld w;
  for (const char* name : {"ALLE.001", "ALLE.002", "ALLE.003", "ALLE.004"}) {
    w.dir.File(std::string("MAIL/ALLE/") + name, Mail("QQ9ZZZ", name));
  }
  std::vector<IndexRecord> records(1000);
  for (size_t i = 0; i < records.size(); ++i) records[i].file_name = "TECHNIK.002";
  records[3].file_name = "alle.003";
  records[400].file_name = "ALLE.0041";
  records[999].file_name = "ALLE.001";
  w.dir.File("INDEX/ALLE.Dir", EncodeIndexFile(records));
  ASSERT_TRUE(FileNow(w.store, "ALLE", Mail("QQ2XYZ", "Neu")));
  const std::vector<std::string> names = w.FileNames("ALLE");
  ASSERT_EQ(names.size(), 1003u);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1000, names.end()),
            (std::vector<std::string>{"ALLE.002*", "ALLE.004*", "ALLE.005*"}));
}

// Temp files older than a moment are left behind when neither they nor
// their run's holder in GENPATH is locked; a run that still holds its
// holder keeps them, and a holder nobody holds goes too.
TEST(Sweep, ATempFileStaysWhileItsRunHoldsItsHolder) {
  struct Row {
    const char* what;
    bool holder;         // the run's holder is there
    bool holder_locked;  // and someone holds it
    bool stays;
  } rows[] = {
      {"no holder", false, false, false},
      {"a holder nobody holds", true, false, false},
      {"a holder held", true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RunsWorld w;
    w.dir.File("MAIL/ALLE/.velk-new-77777-1", "halb");
    AgeFile(w.dir.At("MAIL/ALLE/.velk-new-77777-1"));
    Directory gen;
    ASSERT_EQ(gen.Open(w.dir.At("MAIL")), 0);
    RegularFile holder;
    if (r.holder) {
      w.dir.File("MAIL/.velk-run-77777", "");
      AgeFile(w.dir.At("MAIL/.velk-run-77777"));
      ASSERT_EQ(holder.Open(gen, ".velk-run-77777", RegularFile::Mode::kRead), 0);
      if (r.holder_locked) { ASSERT_EQ(holder.Lock(), 0); }
    }
    EXPECT_TRUE(FileNow(w.store, "ALLE", Mail("QQ2XYZ", "Neu")));
    EXPECT_EQ(w.dir.Exists("MAIL/ALLE/.velk-new-77777-1"), r.stays);
    EXPECT_EQ(w.dir.Exists("MAIL/.velk-run-77777"), r.holder_locked);
    EXPECT_EQ(w.FileNames("ALLE"), std::vector<std::string>{"ALLE.001*"});
  }
}

// Another live run's mail waiting under its temp name, however long it
// waits, is not taken for left behind by a run that sweeps the board.
TEST(Sweep, AnotherRunsWaitingMailIsNotSwept) {
  RunsWorld w;
  auto other = w.OtherRun();
  other->SetFilingThreads(0);
  const PString p = other->NextMessagePath("ALLE");
  TextWriter out;
  ASSERT_EQ(other->CreateMessageFile(p.view(), out), 0);
  out.Write(Mail("QQ3DEF", "Wartet"));
  ASSERT_EQ(out.Close(), 0);
  EXPECT_TRUE(other->AppendIndexRecord(p.view()));
  const std::vector<std::string> waiting = w.dir.List("MAIL/ALLE");
  ASSERT_EQ(waiting.size(), 1u);
  AgeFile(w.dir.At("MAIL/ALLE/" + waiting[0]));
  EXPECT_TRUE(FileNow(w.store, "ALLE", Mail("QQ2XYZ", "Neu")));
  EXPECT_TRUE(w.dir.Exists("MAIL/ALLE/" + waiting[0]));
  EXPECT_TRUE(other->MakeDurable());
  EXPECT_EQ(w.dir.List("MAIL/ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002"}));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.002"), Mail("QQ3DEF", "Wartet"));
  EXPECT_EQ(w.dir.List("MAIL"), std::vector<std::string>{"ALLE"}) << "no holder left";
}

// ---- writing the index back ------------------------------------------------------------

TEST(WriteIndex, RecordsAppendedSinceTheLoadFollowTheTable) {
  RunsWorld w;
  w.TwoMailsLoaded();
  w.store.index().records.SetMark(0, 0);  // the user's change

  FileNow(*w.OtherRun(), "ALLE", Mail("QQ3CCC", "Drei"));  // cron, meanwhile
  const std::string appended = w.dir.Read("INDEX/ALLE.Dir").substr(2 * kIndexRecordSize);
  ASSERT_EQ(appended.size(), kIndexRecordSize);

  std::vector<IndexRecord> table = w.store.index().records.Decoded();
  w.store.WriteIndex(w.store.IndexFilePath().view());
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), EncodeIndexFile(table) + appended);
  EXPECT_EQ(w.FileNames("ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002*", "ALLE.003*"}));
}

// An index larger than the table: the list shows what fits and says how
// many there are; writing back keeps every record it did not load as it
// is on disk.
TEST(WriteIndex, AnIndexLargerThanTheTableKeepsEveryRecord) {
  RunsWorld w;
  w.dir.Dir("MAIL/ALLE");
  std::vector<IndexRecord> records(12000);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].file_name = "ALLE." + MessageNumberText(static_cast<int>(i % 999) + 1).str();
    records[i].subject = "Betreff " + std::to_string(i);
    records[i].size = static_cast<int32_t>(i);
  }
  const std::string file = EncodeIndexFile(records);
  w.dir.File("INDEX/ALLE.Dir", file);
  w.Select("ALLE");
  w.store.LoadIndex(w.store.IndexFilePath().view());
  EXPECT_EQ(w.store.index().count, kMaxIndexRecords);
  EXPECT_EQ(w.store.index().not_loaded, 2000);
  w.store.WriteIndex(w.store.IndexFilePath().view());
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), file) << "opened and left: as it was";

  w.store.LoadIndex(w.store.IndexFilePath().view());
  IndexTable& t = w.store.index();
  t.records.SetMark(5, 1);
  t.records.Erase(0);
  --t.count;
  std::vector<IndexRecord> expected(records.begin() + 1, records.end());
  expected[4].mark = 1;
  w.store.WriteIndex(w.store.IndexFilePath().view());
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), EncodeIndexFile(expected));
}

// A table rebuilt from the directory has the messages that other runs'
// records name too: no record comes twice.
TEST(WriteIndex, ARebuiltTableTakesNoRecordTwice) {
  RunsWorld w;
  FileNow(w.store, "ALLE", Mail("QQ1AAA", "Eins"));
  w.dir.File("MAIL/ALLE/ALLE.002", Mail("QQ2BBB", "Zwei"));  // no record yet
  w.Select("ALLE");
  w.store.RebuildIndex();  // V: ALLE.001 and ALLE.002, unmarked
  ASSERT_EQ(w.store.index().count, 2);
  // Another run adopts ALLE.002 and files ALLE.003.
  FileNow(*w.OtherRun(), "ALLE", Mail("QQ3CCC", "Drei"));
  ASSERT_EQ(w.FileNames("ALLE"), (std::vector<std::string>{"ALLE.001*", "ALLE.002*", "ALLE.003*"}));
  w.store.WriteIndex(w.store.IndexFilePath().view());
  EXPECT_EQ(w.FileNames("ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002", "ALLE.003*"}));
}

// Two lists of one board written back one after the other: the second
// keeps the mail filed meanwhile (its file exists) and the first one's
// deletion (its file is gone).
TEST(WriteIndex, AnIndexReplacedMeanwhileKeepsTheMessagesThatExist) {
  RunsWorld w;
  w.TwoMailsLoaded();
  w.store.index().records.SetMark(1, 0);

  auto other = w.OtherRun();
  other->SortBoardList();
  other->list().current = other->FindBoard("ALLE");
  other->LoadIndex(other->IndexFilePath().view());
  FileNow(*w.OtherRun(), "ALLE", Mail("QQ3CCC", "Drei"));
  std::filesystem::remove(w.dir.At("MAIL/ALLE/ALLE.001"));  // the other list's D
  IndexTable& t = other->index();
  t.records.Erase(0);
  --t.count;
  other->WriteIndex(other->IndexFilePath().view());  // replaces the file
  ASSERT_EQ(w.FileNames("ALLE"), (std::vector<std::string>{"ALLE.002*", "ALLE.003*"}));

  w.store.WriteIndex(w.store.IndexFilePath().view());
  EXPECT_EQ(w.FileNames("ALLE"), (std::vector<std::string>{"ALLE.002", "ALLE.003*"}));
}

// ---- VELK.RUB ---------------------------------------------------------------------------

TEST(SaveBoardList, BoardsAndMarksOfAnotherRunAreKept) {
  RunsWorld w;
  for (const char* b : {"ALLE", "SAT", "TECHNIK"}) w.dir.Dir(std::string("MAIL/") + b);
  BoardList stored;
  stored.entries = {{"ALLE", 1}, {"SAT", 0}, {"TECHNIK", 0}};
  w.dir.File("INDEX/VELK.RUB", EncodeBoardFile(stored));
  w.store.LoadBoardList();
  w.store.SortBoardList();

  auto other = w.OtherRun();
  FileMail(*other, "NEU", Mail("QQ1AAA", "Neu"));
  FileMail(*other, "SAT", Mail("QQ1AAA", "Sat"));
  other->list().at(other->FindBoard("ALLE")).mark = 0;
  other->SortBoardList();
  other->SaveBoardList();

  w.store.list().at(w.store.FindBoard("TECHNIK")).mark = 1;  // this run's own change
  w.store.SaveBoardList();
  BoardList expected;
  expected.entries = {{"ALLE", 0}, {"NEU", 1}, {"SAT", 1}, {"TECHNIK", 1}};
  EXPECT_EQ(w.dir.Read("INDEX/VELK.RUB"), EncodeBoardFile(expected));
  EXPECT_EQ(w.store.list().count(), 4) << "the list knows the new board too";

  // A board whose directory went is not brought back.
  std::filesystem::remove_all(w.dir.At("MAIL/NEU"));
  w.store.LoadBoardList();
  w.store.SaveBoardList();
  expected.entries = {{"ALLE", 0}, {"SAT", 1}, {"TECHNIK", 1}};
  EXPECT_EQ(w.dir.Read("INDEX/VELK.RUB"), EncodeBoardFile(expected));
}

// ---- long paths ----------------------------------------------------------------------------

TEST(NewMessagePath, ALongGenPathFilesIntoTheConfiguredDirectory) {
  RunsWorld w;
  const std::string deep = "EIN-SEHR-LANGER-NAME-FUER-DAS-VERZEICHNIS-DER-RUBRIKEN-AUF-DIESER-STATION";
  ASSERT_GT(deep.size(), 70u);
  w.dir.Dir(deep + "/" + deep);
  w.settings.GenPath = PString("C:\\" + deep + "\\" + deep + "\\");
  ASSERT_GT(w.settings.GenPath.size(), 140u);
  w.store.LoadBoardList();
  EXPECT_TRUE(FileNow(w.store, "ALLE", Mail("QQ1AAA", "Lang")));
  EXPECT_EQ(w.dir.Read(deep + "/" + deep + "/ALLE/ALLE.001"), Mail("QQ1AAA", "Lang"));
  EXPECT_EQ(w.dir.List(""), (std::vector<std::string>{deep, "INDEX", "MAIL"}));
}

TEST(NewMessagePath, APathTooLongToHoldIsRefusedNamingTheKey) {
  struct Row {
    std::string gen, index, text;
  } rows[] = {
      // Its message paths would not fit VELK's 255 characters.
      {"C:\\" + std::string(240, 'G') + "\\", "C:\\INDEX\\", "GENPATH zu lang: C:\\GGGG"},
      // One name longer than the host's 255 bytes (an umlaut is two).
      {"C:\\MAIL\\", "C:\\" + std::string(130, '\x84') + "\\", "INDEXPATH zu lang: C:\\\x84\x84"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    RunsWorld w;
    w.settings.GenPath = PString(r.gen);
    w.settings.IndexPath = PString(r.index);
    const std::string fatal = FatalText([&] { FileMail(w.store, "ALLE", Mail("QQ1AAA", "x")); });
    EXPECT_EQ(fatal.substr(0, r.text.size()), r.text);
    EXPECT_EQ(w.dir.List("MAIL"), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace velk
