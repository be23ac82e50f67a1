#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/testing.h"
#include "browser/message_list.h"
#include "terminal/keys.h"

namespace velk {
namespace {

using testing::BrowserWorld;
using testing::Marks;
using testing::Row;
using testing::TestMail;

const ColorScheme kColors;

std::string ScreenText(const Screen& s) { return DumpText(s, 0, 0, 79, s.Rows() - 1); }

// ---- the menu ----------------------------------------------------------------------

TEST(ActionMenu, ItemsAndTheHotKeyMSelectsItemSix) {
  BrowserWorld w({key::kTab, 'm'});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins"), TestMail("QQ2ABC", "Zwei")});
  w.SelectBoard("ALLE");
  w.store.LoadIndex(w.store.IndexFilePath().view());
  for (size_t i = 0; i < w.store.index().records.size(); ++i) w.store.index().records.SetMark(i, 0);
  w.store.WriteIndex(w.store.IndexFilePath().view());
  w.RunList();
  const Screen& menu = w.kit.Shot(1);
  // Window (40, 3)-(75, 18); the list at its cell (3, 3).
  auto item = [&menu](int i) {
    std::string t = DumpText(menu, 41, 4 + i, 70, 4 + i);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  EXPECT_EQ(item(0), "Nachricht Listen");
  EXPECT_EQ(item(2), "Nachricht l\u00F6schen");
  EXPECT_EQ(item(7), "Bin\u00E4rdaten extrahieren");
  EXPECT_EQ(item(8), "n\u00E4chste Markierung aufsuchen");
  EXPECT_EQ(item(11), "Nachricht umbewegen");
  // Hot keys: the L of "Listen" in the cursor item, the m of "markieren"
  // in item 6.
  EXPECT_EQ(menu.At(41 + 10, 4).attr, kColors.CursorMarkedTextColor);
  EXPECT_EQ(menu.At(41 + 17, 9).attr, kColors.MarkedTextColor);
  EXPECT_EQ(menu.At(41 + 16, 9).attr, kColors.TextColor);
  // m chose item 6: everything marked, the list redrawn.
  EXPECT_NE(Row(w.kit.Shot(2), 0).find(" 2 Files markiert"), std::string::npos);
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), (std::vector<std::string>{"ALLE.001*", "ALLE.002*"}));
}

TEST(ActionMenu, TheLastItemIsReachedWithTheCursorKeys) {
  std::vector<int> keys = {key::kTab};
  for (int i = 0; i < 11; ++i) keys.push_back(key::kDown);
  keys.push_back(key::kEnter);
  BrowserWorld w(keys);
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
  w.Open("ALLE");
  EXPECT_NE(ScreenText(w.kit.Shot(13)).find("umbewegen nach Rubrik:"), std::string::npos);
  EXPECT_TRUE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
}

TEST(ActionMenu, NextMarkOnTheLastRecordComesBackWithABeep) {
  BrowserWorld w({key::kEnd, key::kTab, 's'});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins"), TestMail("QQ2ABC", "Zwei")});
  w.Open("ALLE");
  EXPECT_EQ(w.kit.BellsAt(3), 1);
  EXPECT_EQ(w.kit.Shot(3).At(0, 2).attr, kColors.CursorMarkedTextColor);
  EXPECT_EQ(w.last_cursor, 1);
}

// ---- delete -----------------------------------------------------------------------------

TEST(DeleteEntry, DeletesTheFileAndTheRecord) {
  BrowserWorld w({key::kDown, 'd', 'j'});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins"), TestMail("QQ2ABC", "Zwei"), TestMail("QQ3ABC", "Drei")});
  const int32_t size2 = static_cast<int32_t>(TestMail("QQ2ABC", "Zwei").size());
  w.Open("ALLE");
  const Screen& dialog = w.kit.Shot(2);
  EXPECT_NE(ScreenText(dialog).find("C:\\MAIL\\ALLE\\ALLE.002"), std::string::npos);
  EXPECT_NE(ScreenText(dialog).find("Diese Datei l\u00F6schen?"), std::string::npos);
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE/ALLE.002"));
  const std::vector<IndexRecord> stored = w.StoredIndex("ALLE");
  EXPECT_EQ(Marks(stored), (std::vector<std::string>{"ALLE.001*", "ALLE.003*"}));
  const Screen& after = w.kit.Shot(3);
  const int32_t total = stored[0].size + stored[1].size;
  EXPECT_NE(Row(after, 0).find("    2 Files = " + std::to_string(total) + " Bytes  2 Files markiert"), std::string::npos);
  EXPECT_GT(size2, 0);
  EXPECT_EQ(w.kit.BellsAt(3), 0);
  EXPECT_EQ(Row(after, 2).substr(7, 4), "Drei");
  EXPECT_EQ(after.At(0, 2).attr, kColors.CursorMarkedTextColor);
}

TEST(DeleteEntry, NeinChangesNothing) {
  BrowserWorld w({'d', 'n', key::kEsc});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins"), TestMail("QQ2ABC", "Zwei")});
  const std::string index_before = w.kit.ReadHostFile("INDEX/ALLE.Dir");
  w.Open("ALLE");
  EXPECT_TRUE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_EQ(w.kit.ReadHostFile("INDEX/ALLE.Dir"), index_before);
  EXPECT_EQ(ScreenText(w.kit.Shot(2)), ScreenText(w.kit.Shot(0)));
}

TEST(DeleteEntry, TheLastRecordOfALongerListBeepsOnce) {
  BrowserWorld w({key::kEnd, 'd', 'j'});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins"), TestMail("QQ2ABC", "Zwei"), TestMail("QQ3ABC", "Drei")});
  w.Open("ALLE");
  EXPECT_EQ(w.kit.BellsAt(3) - w.kit.BellsAt(2), 1);
  EXPECT_EQ(w.kit.Shot(3).At(0, 2).attr, kColors.CursorMarkedTextColor);
  EXPECT_EQ(Row(w.kit.Shot(3), 3), "");
  EXPECT_EQ(Row(w.kit.Shot(3), 0).substr(0, 17), " VELK V 1.50    2");
}

TEST(DeleteEntry, TheOnlyMessageRemovesTheBoard) {
  BrowserWorld w({'d', 'j'});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
  w.FileMessages("INFO", {TestMail("QQ2ABC", "Zwei")});
  w.Open("ALLE");
  EXPECT_EQ(w.kit.Shots(), 2u);  // the list closed after the delete
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_FALSE(w.kit.HostExists("INDEX/ALLE.Dir"));
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE"));
  EXPECT_EQ(w.BoardNames(), std::vector<std::string>{"INFO"});
  EXPECT_TRUE(w.kit.HostExists("INDEX/INFO.Dir"));
  EXPECT_EQ(w.kit.ui.windows.Depth(), 0u);
}

TEST(DeleteEntry, OtherFilesInTheDirectoryKeepTheBoard) {
  // The index knows ALLE.001 only; ALLE.002 came by other means.
  BrowserWorld w({'d', 'j', key::kEsc});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
  w.kit.WriteHostFile("MAIL/ALLE/ALLE.002", TestMail("QQ2ABC", "Zwei"));
  w.Open("ALLE");
  EXPECT_EQ(w.kit.Shots(), 2u);  // the list closed
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_TRUE(w.kit.HostExists("MAIL/ALLE/ALLE.002"));
  EXPECT_FALSE(w.kit.HostExists("INDEX/ALLE.Dir"));
  EXPECT_EQ(w.BoardNames(), std::vector<std::string>{"ALLE"});
  // The next opening rebuilds the index from the directory.
  w.Open("ALLE");
  EXPECT_NE(Row(w.kit.Shot(2), 0).find("    1 Files"), std::string::npos);
  EXPECT_EQ(Row(w.kit.Shot(2), 1).substr(0, 11), "QQ2ABC Zwei");
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), std::vector<std::string>{"ALLE.002"});
}

// Deleting the last message the list holds leaves the board and the
// index with the mail filed meanwhile.
TEST(DeleteEntry, MailFiledMeanwhileKeepsTheBoard) {
  BrowserWorld w({'e', 'd', 'j'});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
  w.FileMeanwhile("ALLE", TestMail("QQ2ABC", "Neu"));
  w.Open("ALLE");
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), std::vector<std::string>{"ALLE.002*"});
  EXPECT_EQ(w.BoardNames(), std::vector<std::string>{"ALLE"});
}

// A temp file a run that is gone left behind does not keep an emptied
// board; one a live run holds does.
TEST(DeleteEntry, LeftoverTempFilesDoNotKeepAnEmptiedBoard) {
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "a live run's" : "a dead run's");
    BrowserWorld w({'d', 'j'});
    w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
    w.kit.WriteHostFile("MAIL/ALLE/.velk-new-99999-1", "abgebrochen");
    testing::AgeFile(w.kit.dir.At("MAIL/ALLE/.velk-new-99999-1"));
    Directory dir;
    RegularFile held;
    if (live) {
      ASSERT_EQ(dir.Open(w.kit.dir.At("MAIL/ALLE")), 0);
      ASSERT_EQ(held.Open(dir, ".velk-new-99999-1", RegularFile::Mode::kRead), 0);
      ASSERT_EQ(held.Lock(), 0);
    }
    w.Open("ALLE");
    EXPECT_FALSE(w.kit.HostExists("INDEX/ALLE.Dir"));
    EXPECT_EQ(w.kit.HostExists("MAIL/ALLE"), live);
    EXPECT_EQ(w.BoardNames(), live ? std::vector<std::string>{"ALLE"} : std::vector<std::string>{});
  }
}

// ---- keyword search -----------------------------------------------------------------------

TEST(KeywordSearch, MarksExactlyTheMatchingSubjects) {
  std::vector<int> keys = {'f', 'q', 'q', '1', key::kEnter, key::kEnd, 'F', 'A', 'A', 'B', key::kEnter,
                           'f', 'z', 'z', 'z', key::kEnter};
  BrowserWorld w(keys);
  w.WriteIndexFile("ALLE", {
                               testing::ListRecord("A", "nichts", "ALLE.001", 1, "", 1),
                               testing::ListRecord("A", "Rundspruch QQ1XYZ", "ALLE.002", 1, "", 0),
                               testing::ListRecord("A", "Qq1 Treffen", "ALLE.003", 1, "", 0),
                               testing::ListRecord("A", "XAAAB", "ALLE.004", 1, "", 0),
                               testing::ListRecord("A", "auch qq1", "ALLE.005", 1, "", 1),
                           });
  w.Open("ALLE");
  const testing::ScreenKit& k = w.kit;
  EXPECT_NE(ScreenText(k.Shot(1)).find("Suchbegriff"), std::string::npos);
  const Screen& s = k.Shot(5);
  EXPECT_NE(Row(s, 0).find(" 3 Files markiert"), std::string::npos);
  EXPECT_EQ(Row(s, 0).substr(0, 17), " VELK V 1.50    2");  // the first match
  EXPECT_EQ(s.At(0, 1).attr, kColors.TextColor);
  EXPECT_EQ(s.At(0, 2).attr, kColors.CursorMarkedTextColor);
  EXPECT_EQ(s.At(0, 3).attr, kColors.MarkedTextColor);
  EXPECT_EQ(s.At(0, 4).attr, kColors.TextColor);
  EXPECT_EQ(s.At(0, 5).attr, kColors.MarkedTextColor);
  // AAB is found in XAAAB after the partial match.
  EXPECT_NE(Row(k.Shot(11), 0).find(" 1 Files markiert"), std::string::npos);
  EXPECT_EQ(Row(k.Shot(11), 0).substr(0, 17), " VELK V 1.50    4");
  // No match: nothing marked, the cursor stays.
  EXPECT_NE(Row(k.Shot(16), 0).find(" 0 Files markiert"), std::string::npos);
  EXPECT_EQ(Row(k.Shot(16), 0).substr(0, 17), " VELK V 1.50    4");
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")),
            (std::vector<std::string>{"ALLE.001", "ALLE.002", "ALLE.003", "ALLE.004", "ALLE.005"}));
}

TEST(KeywordSearch, EmptyTermMarksEverything) {
  BrowserWorld w({key::kEnd, 'f', key::kEnter});
  w.WriteIndexFile("ALLE", testing::ManyRecords(4));
  w.Open("ALLE");
  EXPECT_NE(Row(w.kit.Shot(3), 0).find(" 4 Files markiert"), std::string::npos);
  EXPECT_EQ(w.last_cursor, 0);
}

// ---- copy and move ---------------------------------------------------------------------------

// A message with a lone LF and no end on its last line: the copy ends
// every line with CR LF.
const std::string kOddMail = TestMail("QQ1ABC", "Eins", "Text\nmit LF\r\nletzte");
const std::string kOddMailCopied = TestMail("QQ1ABC", "Eins", "Text\r\nmit LF\r\nletzte\r\n");

struct TwoBoards : BrowserWorld {
  explicit TwoBoards(std::vector<int> keys) : BrowserWorld(std::move(keys)) {
    FileMessages("ALLE", {kOddMail, TestMail("QQ2ABC", "Zwei")});
    FileMessages("INFO", {TestMail("QQ3ABC", "Drei")});
  }
};

TEST(CopyMessage, IntoAnotherBoard) {
  TwoBoards w({'c', key::kRight, key::kEnter, key::kEsc});
  w.SelectBoard("ALLE");
  w.store.list().Current().mark = 1;
  w.RunList();
  const Screen& dialog = w.kit.Shot(1);
  EXPECT_NE(ScreenText(dialog).find("kopieren nach Rubrik:"), std::string::npos);
  EXPECT_NE(ScreenText(dialog).find("ALLE        INFO        <Eingabe>"), std::string::npos);
  EXPECT_EQ(w.kit.ReadHostFile("MAIL/INFO/INFO.002"), kOddMailCopied);
  EXPECT_TRUE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_EQ(Marks(w.StoredIndex("INFO")), (std::vector<std::string>{"INFO.001*", "INFO.002*"}));
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), (std::vector<std::string>{"ALLE.001*", "ALLE.002*"}));
  // The list shows the target board, which stays current; the source's
  // board mark is cleared.
  EXPECT_NE(Row(w.kit.Shot(3), 0).find("    2 Files"), std::string::npos);
  EXPECT_EQ(Row(w.kit.Shot(3), 0).substr(Row(w.kit.Shot(3), 0).size() - 4), "INFO");
  EXPECT_EQ(w.store.list().Current().name, "INFO");
  EXPECT_EQ(w.store.list().at(w.store.FindBoard("ALLE")).mark, 0);
  EXPECT_EQ(w.store.list().at(w.store.FindBoard("INFO")).mark, 1);
}

TEST(CopyMessage, IntoANewBoardTypedAtEingabe) {
  TwoBoards w({'c', key::kEnd, key::kEnter, 'n', 'e', 'u', key::kEnter, key::kEsc});
  w.Open("ALLE");
  EXPECT_NE(ScreenText(w.kit.Shot(3)).find("Zielrubrik"), std::string::npos);
  EXPECT_EQ(w.kit.ReadHostFile("MAIL/NEU/NEU.001"), kOddMailCopied);
  EXPECT_EQ(Marks(w.StoredIndex("NEU")), std::vector<std::string>{"NEU.001*"});
  EXPECT_EQ(w.BoardNames(), (std::vector<std::string>{"ALLE", "INFO", "NEU"}));
  EXPECT_EQ(w.store.list().Current().name, "NEU");
  const std::string status = Row(w.kit.Shot(7), 0);
  EXPECT_EQ(status.substr(status.size() - 3), "NEU");
}

// A long typed target name runs on within its row: the frame of the
// "Zielrubrik" window stays whole (it used to wrap over the right edge).
TEST(CopyMessage, ALongTypedTargetStaysInsideTheFrame) {
  std::vector<int> keys = {'c', key::kEnd, key::kEnter};
  for (char c = 'a'; c <= 'y'; ++c) keys.push_back(c);
  keys.push_back(key::kEnter);
  keys.push_back(key::kEsc);
  TwoBoards w(keys);
  w.Open("ALLE");
  size_t seen = 0;
  for (size_t i = 0; i < w.kit.Shots(); ++i) {
    const Screen& shot = w.kit.Shot(i);
    if (ScreenText(shot).find("Zielrubrik") == std::string::npos) continue;
    ++seen;
    for (int row = 10; row <= 15; ++row) EXPECT_EQ(shot.At(49, row).ch, 186) << "shot " << i << " row " << row;
    EXPECT_EQ(shot.At(49, 16).ch, 188);
  }
  EXPECT_GT(seen, 20u);
  EXPECT_EQ(w.kit.ReadHostFile("MAIL/ABCDEFGH/ABCDEFGH.001"), kOddMailCopied);
}

TEST(CopyMessage, IntoItsOwnBoard) {
  TwoBoards w({'c', key::kEnter, key::kEsc});
  w.Open("ALLE");
  EXPECT_EQ(w.kit.ReadHostFile("MAIL/ALLE/ALLE.003"), kOddMailCopied);
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), (std::vector<std::string>{"ALLE.001*", "ALLE.002*", "ALLE.003*"}));
  EXPECT_EQ(Row(w.kit.Shot(2), 3).substr(0, 11), "QQ1ABC Eins");
}

TEST(CopyMessage, CancelledWritesNothing) {
  TwoBoards w({'c', key::kEsc, key::kEsc});
  const std::string before = w.kit.ReadHostFile("INDEX/ALLE.Dir");
  w.SelectBoard("ALLE");
  w.store.list().Current().mark = 1;
  w.RunList();
  EXPECT_FALSE(w.kit.HostExists("MAIL/INFO/INFO.002"));
  EXPECT_EQ(w.store.list().Current().name, "ALLE");
  EXPECT_EQ(w.store.list().Current().mark, 1);
  EXPECT_EQ(w.kit.ReadHostFile("INDEX/ALLE.Dir"), before);
}

TEST(MoveMessage, IntoAnotherBoard) {
  TwoBoards w({'m', key::kRight, key::kEnter, key::kEsc});
  w.Open("ALLE");
  EXPECT_NE(ScreenText(w.kit.Shot(1)).find("umbewegen nach Rubrik:"), std::string::npos);
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_EQ(w.kit.ReadHostFile("MAIL/INFO/INFO.002"), kOddMailCopied);
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), std::vector<std::string>{"ALLE.002*"});
  EXPECT_EQ(Marks(w.StoredIndex("INFO")), (std::vector<std::string>{"INFO.001*", "INFO.002*"}));
  EXPECT_EQ(w.store.list().Current().name, "INFO");
  const std::string status = Row(w.kit.Shot(3), 0);
  EXPECT_EQ(status.substr(status.size() - 4), "INFO");
}

TEST(MoveMessage, IntoANewBoardTypedAtEingabe) {
  TwoBoards w({'m', key::kEnd, key::kEnter, 'n', 'e', 'u', key::kEnter, key::kEsc});
  w.Open("ALLE");
  EXPECT_NE(ScreenText(w.kit.Shot(3)).find("Zielrubrik"), std::string::npos);
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_EQ(w.kit.ReadHostFile("MAIL/NEU/NEU.001"), kOddMailCopied);
  EXPECT_EQ(Marks(w.StoredIndex("NEU")), std::vector<std::string>{"NEU.001*"});
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), std::vector<std::string>{"ALLE.002*"});
  EXPECT_EQ(w.BoardNames(), (std::vector<std::string>{"ALLE", "INFO", "NEU"}));
  EXPECT_EQ(w.store.list().Current().name, "NEU");
  const std::string status = Row(w.kit.Shot(7), 0);
  EXPECT_EQ(status.substr(status.size() - 3), "NEU");
  EXPECT_NE(status.find("    1 Files"), std::string::npos);
}

TEST(MoveMessage, IntoItsOwnBoard) {
  TwoBoards w({'m', key::kEnter, key::kEsc});
  w.Open("ALLE");
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_EQ(w.kit.ReadHostFile("MAIL/ALLE/ALLE.003"), kOddMailCopied);
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), (std::vector<std::string>{"ALLE.002*", "ALLE.003*"}));
}

TEST(MoveMessage, EmptyingTheSourceRemovesItAndClosesTheList) {
  BrowserWorld w({'m', key::kRight, key::kEnter});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
  w.FileMessages("INFO", {TestMail("QQ3ABC", "Drei")});
  w.Open("ALLE");
  EXPECT_EQ(w.kit.Shots(), 3u);  // no key read after the move
  EXPECT_FALSE(w.kit.HostExists("MAIL/ALLE"));
  EXPECT_FALSE(w.kit.HostExists("INDEX/ALLE.Dir"));
  EXPECT_EQ(w.BoardNames(), std::vector<std::string>{"INFO"});
  EXPECT_EQ(w.store.list().Current().name, "INFO");
  EXPECT_EQ(Marks(w.StoredIndex("INFO")), (std::vector<std::string>{"INFO.001*", "INFO.002*"}));
}

// ---- external programs --------------------------------------------------------------------------

void WriteScript(BrowserWorld& w, const std::string& name, const std::string& body) {
  w.kit.WriteHostFile(name, "#!/bin/sh\n" + body);
  chmod((w.kit.dir.path() + "/" + name).c_str(), 0755);
}

TEST(EditMessage, TheRecordAndTheTotalsFollowTheEditedFile) {
  BrowserWorld w({'e', key::kDown, 'e', key::kEsc});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins"), TestMail("QQ2ABC", "Zwei")});
  // The editor adds 100 bytes the first time, and rewrites the header the
  // second time.
  WriteScript(w, "EDIT.SH",
              "if [ -e \"$0.done\" ]; then printf 'From: QQ9ZZZ\\r\\nSubject: Neu\\r\\nDate: 01.02.03\\r\\n' > \"$1\";\n"
              "else printf '%0100d' 0 >> \"$1\"; touch \"$0.done\"; fi\n");
  w.kit.settings.EditorProgram = "C:\\EDIT.SH";
  w.SelectBoard("ALLE");
  w.store.LoadIndex(w.store.IndexFilePath().view());
  const int32_t total = w.store.index().total_size;
  w.RunList();
  const std::string before = Row(w.kit.Shot(0), 0);
  EXPECT_NE(before.find(" = " + std::to_string(total) + " Bytes  2 Files markiert"), std::string::npos);
  const std::string after = Row(w.kit.Shot(1), 0);
  EXPECT_NE(after.find(" = " + std::to_string(total + 100) + " Bytes  1 Files markiert"), std::string::npos) << after;
  EXPECT_EQ(w.kit.Shot(1).At(0, 1).attr, kColors.CursorTextColor);  // unmarked now
  const std::vector<IndexRecord> stored = w.StoredIndex("ALLE");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].mark, 0);
  EXPECT_EQ(stored[0].size, static_cast<int32_t>(TestMail("QQ1ABC", "Eins").size()) + 100);
  EXPECT_EQ(stored[1].call, "QQ9ZZZ");
  EXPECT_EQ(stored[1].subject, "Neu");
  EXPECT_EQ(stored[1].date, "01.02.03");
  EXPECT_EQ(stored[1].size, 44);
  EXPECT_EQ(stored[1].mark, 0);
}

TEST(EditMessage, AnUnrecognisedEditKeepsTheRecord) {
  BrowserWorld w({'e', key::kEsc});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
  WriteScript(w, "EDIT.SH", "printf 'kein Kopf\\r\\n' > \"$1\"\n");
  w.kit.settings.EditorProgram = "C:\\EDIT.SH";
  const std::vector<IndexRecord> before = w.StoredIndex("ALLE");
  w.Open("ALLE");
  EXPECT_EQ(w.StoredIndex("ALLE"), before);
  EXPECT_EQ(w.kit.ReadHostFile("MAIL/ALLE/ALLE.001"), "kein Kopf\r\n");
}

// Sizes read from a damaged index overflowed the 32-bit total when a record
// was deleted or edited (0 - INT32_MIN); the total wraps as loading does.
TEST(EditMessage, TheTotalOfADamagedIndexWrapsOnDeleteAndEdit) {
  BrowserWorld w({'d', 'j', 'e', key::kEsc});
  w.kit.dir.Dir("MAIL/ALLE");
  w.kit.WriteHostFile("MAIL/ALLE/ALLE.001", "eins\r\n");
  w.kit.WriteHostFile("MAIL/ALLE/ALLE.002", "kein Kopf\r\n");
  const int32_t least = std::numeric_limits<int32_t>::min();
  w.WriteIndexFile("ALLE", {testing::ListRecord("QQ1ABC", "Eins", "ALLE.001", least, "", 0),
                            testing::ListRecord("QQ2ABC", "Zwei", "ALLE.002", least, "", 0)});
  WriteScript(w, "EDIT.SH", "printf 'From: QQ9ZZZ\\r\\nSubject: Neu\\r\\n' > \"$1\"\n");
  w.kit.settings.EditorProgram = "C:\\EDIT.SH";
  w.Open("ALLE");
  // Two records of INT32_MIN bytes: 0 in all; one deleted: INT32_MIN; the
  // other edited to the 28 bytes the editor wrote.
  EXPECT_NE(Row(w.kit.Shot(0), 0).find(" = 0 Bytes"), std::string::npos) << Row(w.kit.Shot(0), 0);
  EXPECT_NE(Row(w.kit.Shot(2), 0).find(" = " + std::to_string(least) + " Bytes"), std::string::npos)
      << Row(w.kit.Shot(2), 0);
  EXPECT_NE(Row(w.kit.Shot(3), 0).find(" = 28 Bytes"), std::string::npos) << Row(w.kit.Shot(3), 0);
  ASSERT_EQ(w.StoredIndex("ALLE").size(), 1u);
  EXPECT_EQ(w.StoredIndex("ALLE")[0].size, 28);
}

TEST(RunExternal, ThePathIsOneArgumentWhateverItHolds) {
  BrowserWorld w({'e', key::kEsc});
  w.kit.settings.GenPath = "C:\\POST FACH;$(X)\\";
  std::filesystem::create_directories(w.kit.dir.path() + "/POST FACH;$(X)");
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
  WriteScript(w, "ARGS.SH", "printf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/ARGS.TXT\"\n");
  w.kit.settings.EditorProgram = "C:\\ARGS.SH";
  w.Open("ALLE");
  EXPECT_EQ(w.kit.ReadHostFile("ARGS.TXT"), "1|" + w.kit.dir.path() + "/POST FACH;$(X)/ALLE/ALLE.001");
  // The screen is as it was (the status line follows the edit: the
  // recognised message is unmarked).
  EXPECT_EQ(DumpText(w.kit.Shot(1), 0, 1, 79, 24), DumpText(w.kit.Shot(0), 0, 1, 79, 24));
  EXPECT_EQ(w.kit.ui.windows.Depth(), 0u);
}

TEST(ExternalArguments, PathFirstThenTheOptionsSplitAtBlanks) {
  BrowserWorld w;
  const std::vector<std::string> args = ExternalArguments(w.kit.fs, "C:\\A B\\X.001", " /C  /Q ");
  EXPECT_EQ(args, (std::vector<std::string>{w.kit.dir.path() + "/A B/X.001", "/C", "/Q"}));
  EXPECT_EQ(ExternalArguments(w.kit.fs, "C:\\X.001", "").size(), 1u);
}

TEST(PrintMessage, RunsThePrintProgramOnJaOnly) {
  BrowserWorld w({'p', 'j', 'p', 'n', key::kEsc});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins")});
  std::vector<std::pair<std::string, std::vector<std::string>>> calls;
  w.runner = [&calls](const std::string& program, const std::vector<std::string>& args) {
    calls.emplace_back(program, args);
    return 0;
  };
  w.Open("ALLE");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "C:\\DOS\\PRINT.EXE");
  EXPECT_EQ(calls[0].second,
            (std::vector<std::string>{w.kit.dir.path() + "/MAIL/ALLE/ALLE.001", "/C"}));
  const Screen& dialog = w.kit.Shot(1);
  EXPECT_NE(ScreenText(dialog).find("drucken?"), std::string::npos);
  EXPECT_NE(ScreenText(dialog).find("C:\\MAIL\\ALLE\\ALLE.001"), std::string::npos);
  // The screen is left as it was found.
  EXPECT_EQ(ScreenText(w.kit.Shot(2)), ScreenText(w.kit.Shot(0)));
  EXPECT_EQ(ScreenText(w.kit.Shot(4)), ScreenText(w.kit.Shot(0)));
}

}  // namespace
}  // namespace velk
