#include "boards/board_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/store_world.h"

namespace velk {
namespace {

using testing::FatalText;
using testing::NordboxHeader;
using testing::RunTimeErrorOf;
using testing::StoreWorld;

std::string Names(const BoardList& l) {
  std::string s;
  for (const auto& e : l.entries) s += e.name.str() + (e.mark ? "*" : "") + " ";
  return s;
}

// ---- the board list -----------------------------------------------------------

TEST(LoadBoardList, EmptyGenPathAndSaveDeletesTheOverviewFile) {
  StoreWorld w;
  w.dir.File("INDEX/VELK.RUB", std::string("\x04" "ALLE\0\0\0\0\x01", 10));
  w.dir.File("MAIL/PLAIN", "not a board");
  w.store.LoadBoardList();
  EXPECT_EQ(w.store.list().count(), 0);
  EXPECT_EQ(w.store.list().current, 0);
  w.store.SaveBoardList();
  EXPECT_FALSE(w.dir.Exists("INDEX/VELK.RUB"));
  w.store.SaveBoardList();  // and again, with nothing to delete
}

TEST(LoadBoardList, DirectoriesOfBoardNameFormWithTheirMarks) {
  StoreWorld w;
  for (const char* d : {"SAT", "ALLE", "test", "TOOLONGNAME", "A.B", ".HIDDEN", "A B"}) {
    w.dir.Dir(std::string("MAIL/") + d);
  }
  BoardList stored;
  stored.entries = {{"GONE", 1}, {"ALLE", 1}, {"SAT", 0}};
  w.dir.File("INDEX/VELK.RUB", EncodeBoardFile(stored) + "xyz");
  w.store.LoadBoardList();
  w.store.SortBoardList();
  EXPECT_EQ(Names(w.store.list()), "ALLE* SAT TEST ");
  EXPECT_EQ(w.store.list().current, 0);

  w.store.SaveBoardList();
  BoardList expected;
  expected.entries = {{"ALLE", 1}, {"SAT", 0}, {"TEST", 0}};
  EXPECT_EQ(w.dir.Read("INDEX/VELK.RUB"), EncodeBoardFile(expected));
  // Replaced through a temp file that is gone afterwards; the lock file
  // stays.
  EXPECT_EQ(w.dir.List("INDEX"), (std::vector<std::string>{"VELK.RUB", "VELK.RUB.Lck"}));
}

TEST(SaveBoardList, AFailedReplacementKeepsTheOldFile) {
  StoreWorld w;
  w.dir.Dir("MAIL/ALLE");
  const std::string old(std::string("\x04" "ALLE\0\0\0\0\x01", 10));
  w.dir.File("INDEX/VELK.RUB", old);
  w.store.LoadBoardList();
  w.store.list().at(1).mark = 0;
  w.dir.File("INDEX/.VELK.RUB.velk-tmp/in-the-way", "x");
  EXPECT_NE(RunTimeErrorOf([&] { w.store.SaveBoardList(); }), 0);
  EXPECT_EQ(w.dir.Read("INDEX/VELK.RUB"), old);
}

TEST(LoadBoardList, AtMost200Boards) {
  StoreWorld w;
  for (int i = 0; i < 205; ++i) w.dir.Dir("MAIL/B" + std::to_string(1000 + i));
  w.store.LoadBoardList();
  EXPECT_EQ(w.store.list().count(), 200);
}

TEST(LoadBoardList, ShortOfMemory) {
  // Two screen copies plus 800 bytes plus one entry above the reserve: the
  // third entry is refused.
  StoreWorld w(2 * 4000 + 800 + 10);
  for (const char* d : {"A", "B", "C"}) w.dir.Dir(std::string("MAIL/") + d);
  EXPECT_EQ(FatalText([&] { w.store.LoadBoardList(); }),
            "zu Wenig Speicher f\x81r die Rubriken\x81" "bersicht");
}

// VELK.RUB cut at every length: loading never fails and never marks more.
TEST(LoadBoardList, DamagedOverviewFileCutAtEveryLength) {
  StoreWorld w;
  for (const char* d : {"A", "BB", "CCC"}) w.dir.Dir(std::string("MAIL/") + d);
  BoardList stored;
  stored.entries = {{"A", 1}, {"BB", 1}, {"CCC", 1}};
  const std::string file = EncodeBoardFile(stored);
  int last = 3;
  for (size_t len = file.size() + 1; len-- > 0;) {
    SCOPED_TRACE(len);
    w.dir.File("INDEX/VELK.RUB", file.substr(0, len));
    w.store.LoadBoardList();
    int marked = 0;
    for (const auto& e : w.store.list().entries) marked += e.mark;
    EXPECT_EQ(marked, static_cast<int>(len / 10));
    EXPECT_LE(marked, last);
    last = marked;
  }
}

// ---- names and message paths ----------------------------------------------------

TEST(SafeBoardName, OutsideNamesStayInsideGenPath) {
  struct Row {
    const char* in;
    const char* out;
    const char* note;
  } rows[] = {
      {"ALLE", "ALLE", "plain"},
      {"allgemeines", "ALLGEMEI", "upper-cased and cut"},
      {"..", "__", "no parent directory"},
      {"../../etc", "______ET", "no path"},
      {"C:\\WIN", "C__WIN", "no drive, no separator"},
      {"A/B", "A_B", "slash"},
      {"A\x01" "B", "A_B", "control character"},
      {"*.*", "___", "wildcards"},
      {"A%41", "A_41", "no percent sequence that the host name rule would turn"},
      {"\x84RGER", "\x84RGER", "umlauts stay"},
      {"", "", "empty stays empty"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(SafeBoardName(r.in).str(), r.out);
  }
}

TEST(NewMessagePath, FirstMessageCreatesTheBoard) {
  StoreWorld w;
  w.store.LoadBoardList();
  PString p = w.store.NewMessagePath("alle");
  EXPECT_EQ(p, "C:\\MAIL\\ALLE\\ALLE.001");
  EXPECT_TRUE(w.dir.Exists("MAIL/ALLE"));
  EXPECT_FALSE(w.dir.Exists("MAIL/ALLE/ALLE.001"));  // not created
  ASSERT_EQ(w.store.list().count(), 1);
  EXPECT_EQ(w.store.list().current, 1);
  EXPECT_EQ(w.store.list().at(1).mark, 1);
}

TEST(NewMessagePath, LowestFreeNumberAndCurrentFollowsTheSort) {
  StoreWorld w;
  w.dir.File("MAIL/SAT/SAT.001", "x");
  w.dir.File("MAIL/ZZ/ZZ.001", "x");
  w.dir.File("MAIL/ALLE/ALLE.001", "x");
  w.dir.File("MAIL/ALLE/alle.003", "x");  // found in any case
  w.store.LoadBoardList();
  w.store.SortBoardList();
  EXPECT_EQ(w.store.NewMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.002");
  EXPECT_EQ(w.store.list().current, 1);
  w.dir.File("MAIL/ALLE/ALLE.002", "x");
  EXPECT_EQ(w.store.NewMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.004");
  EXPECT_EQ(w.store.NewMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.004");  // still free
  EXPECT_EQ(w.store.NewMessagePath("NEU"), "C:\\MAIL\\NEU\\NEU.001");
  EXPECT_EQ(Names(w.store.list()), "ALLE* NEU* SAT ZZ ");
  EXPECT_EQ(w.store.list().current, 2);
  // A file made by other means during the run is not overwritten.
  w.dir.File("MAIL/NEU/NEU.001", "x");
  w.dir.File("MAIL/NEU/NEU.002", "x");
  EXPECT_EQ(w.store.NewMessagePath("NEU"), "C:\\MAIL\\NEU\\NEU.003");
  // A directory in a number's place is taken too.
  w.dir.Dir("MAIL/NEU/NEU.003");
  EXPECT_EQ(w.store.NewMessagePath("NEU"), "C:\\MAIL\\NEU\\NEU.004");
}

TEST(NewMessagePath, ALowerCaseDirectoryIsTheBoard) {
  StoreWorld w;
  w.dir.File("MAIL/sat/sat.001", "x");
  w.store.LoadBoardList();
  ASSERT_EQ(w.store.list().count(), 1);
  EXPECT_EQ(w.store.list().at(1).name, "SAT");
  PString p = w.store.NewMessagePath("sat");
  EXPECT_EQ(p, "C:\\MAIL\\SAT\\SAT.002");
  TextWriter out;
  ASSERT_EQ(w.store.CreateMessageFile(p.view(), out), 0);
  ASSERT_EQ(out.Close(), 0);
  EXPECT_TRUE(w.store.AppendIndexRecord(p.view()));
  EXPECT_TRUE(w.store.MakeDurable());
  EXPECT_EQ(w.dir.List("MAIL"), std::vector<std::string>{"sat"});
  EXPECT_EQ(w.dir.List("MAIL/sat"), (std::vector<std::string>{"SAT.002", "sat.001"}));
}

TEST(NewMessagePath, ForgottenNumbersAreFoundAgain) {
  StoreWorld w;
  w.store.LoadBoardList();
  w.dir.File("MAIL/ALLE/ALLE.001", "x");
  w.dir.File("MAIL/ALLE/ALLE.002", "x");
  EXPECT_EQ(w.store.NewMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.003");
  std::filesystem::remove(w.dir.At("MAIL/ALLE/ALLE.001"));
  w.store.ForgetTakenNumbers();
  EXPECT_EQ(w.store.NewMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.001");
}

// A board the browser removed and a mail made again in the same run: the
// numbers remembered for the old directory no longer count.
TEST(NewMessagePath, ABoardMadeAgainStartsAtOne) {
  StoreWorld w;
  w.store.LoadBoardList();
  PString p = w.store.NewMessagePath("ALLE");
  TextWriter out;
  ASSERT_EQ(w.store.CreateMessageFile(p.view(), out), 0);
  ASSERT_EQ(out.Close(), 0);
  std::filesystem::remove_all(w.dir.At("MAIL/ALLE"));
  w.store.RemoveBoard(w.store.FindBoard("ALLE"));
  EXPECT_EQ(w.store.NewMessagePath("ALLE"), "C:\\MAIL\\ALLE\\ALLE.001");
}

TEST(NewMessagePath, HostileBoardNamesNeverLeaveGenPath) {
  StoreWorld w;
  w.store.LoadBoardList();
  EXPECT_EQ(w.store.NewMessagePath("../../INDEX"), "C:\\MAIL\\______IN\\______IN.001");
  EXPECT_EQ(w.dir.List(""), (std::vector<std::string>{"INDEX", "MAIL"}));
  EXPECT_EQ(w.dir.List("INDEX"), std::vector<std::string>{});
}

TEST(NewMessagePath, EmptyBoardNameIsFatal) {
  StoreWorld w;
  w.store.LoadBoardList();
  EXPECT_EQ(FatalText([&] { w.store.NewMessagePath(""); }),
            "Fehler beim Erstennen von Rubrik-Directory C:\\MAIL\\");
  EXPECT_EQ(FatalText([&] { w.store.NewMessagePath("\x01"); }), "");  // "_" is a name
}

TEST(NewMessagePath, BoardDirectoryCannotBeMade) {
  StoreWorld w;
  w.store.LoadBoardList();
  w.dir.File("MAIL/ALLE", "a plain file in the way");
  EXPECT_EQ(FatalText([&] { w.store.NewMessagePath("ALLE"); }),
            "Fehler beim Erstennen von Rubrik-Directory C:\\MAIL\\ALLE");
}

TEST(NewMessagePath, The201stBoardIsFatal) {
  StoreWorld w;
  for (int i = 0; i < 200; ++i) w.dir.Dir("MAIL/B" + std::to_string(1000 + i));
  w.store.LoadBoardList();
  EXPECT_EQ(FatalText([&] { w.store.NewMessagePath("NEU"); }), "zu viele Rubriken!  200 maximal!");
  EXPECT_FALSE(w.dir.Exists("MAIL/NEU"));
  EXPECT_EQ(FatalText([&] { w.store.NewMessagePath("B1000"); }), "");  // existing ones still work
  // Asked to be told, the store ends nothing and makes or marks no board.
  w.store.list().at(1).mark = 0;
  BoardLimit full = BoardLimit::kNone;
  EXPECT_EQ(w.store.NewMessagePath("neu", &full), "");
  EXPECT_EQ(full, BoardLimit::kBoards);
  EXPECT_FALSE(w.dir.Exists("MAIL/NEU"));
  EXPECT_EQ(w.store.list().count(), 200);
  EXPECT_EQ(w.store.NewMessagePath("b1001", &full), "C:\\MAIL\\B1001\\B1001.001");
  EXPECT_EQ(full, BoardLimit::kNone);
  for (int i = 1; i <= 200; ++i) EXPECT_EQ(w.store.list().at(i).mark, i == 2 ? 1 : 0) << i;
}

TEST(NewMessagePath, The1000thMessageFileIsFatal) {
  StoreWorld w;
  w.dir.Dir("MAIL/ALLE");
  for (int n = 1; n <= 999; ++n) w.dir.File("MAIL/ALLE/ALLE." + MessageNumberText(n).str(), "");
  w.store.LoadBoardList();
  EXPECT_EQ(FatalText([&] { w.store.NewMessagePath("ALLE"); }),
            "zu viele Nachrichten in Rubrik ALLE!  999 maximal!");
  BoardLimit full = BoardLimit::kNone;
  EXPECT_EQ(w.store.NewMessagePath("alle", &full), "");
  EXPECT_EQ(full, BoardLimit::kMessages);
  EXPECT_EQ(w.store.list().Current().mark, 0);  // nothing new in it
}

TEST(NewMessagePath, ShortOfMemoryForANewBoard) {
  StoreWorld w(2 * 4000 + 800);
  w.store.LoadBoardList();
  w.store.NewMessagePath("A");
  EXPECT_EQ(FatalText([&] { w.store.NewMessagePath("B"); }),
            "Nicht gen\x81gend Speicherplatz f\x81r 2 Rubriken");
}

// ---- the index -------------------------------------------------------------------

struct IndexWorld : StoreWorld {
  IndexWorld() {
    definitions.HeaderTable = {NordboxHeader()};
    store.LoadBoardList();
  }
  // Files one message as the filers do, on disk at once, and returns the
  // path NewMessagePath gave.
  PString File(const std::string& board, const std::string& text) {
    PString p = store.NewMessagePath(board);
    TextWriter out;
    EXPECT_EQ(store.CreateMessageFile(p.view(), out), 0);
    out.Write(text);
    EXPECT_EQ(out.Close(), 0);
    store.AppendIndexRecord(p.view());
    store.MakeDurable();
    return p;
  }
  uint32_t DosTimeOf(const std::string& rel) {
    struct stat st {};
    stat(dir.At(rel).c_str(), &st);
    return PackDosTime(st.st_mtime);
  }
};

const char kMail[] = "QQ2XYZ > ALLE 12.03.94 18:22 42 Zeilen\r\nTitel: Treffen\r\nHallo\r\n";

TEST(AppendIndexRecord, FirstMessageMakesTheIndexFile) {
  IndexWorld w;
  w.File("ALLE", kMail);
  IndexRecord expected;
  expected.call = "QQ2XYZ";
  expected.subject = "Treffen";
  expected.date = "12.03.94";
  expected.file_time = w.DosTimeOf("MAIL/ALLE/ALLE.001");
  expected.file_name = "ALLE.001";
  expected.size = static_cast<int32_t>(sizeof kMail - 1);
  expected.mark = 1;
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), EncodeIndexFile(std::vector<IndexRecord>{expected}));
}

// A message file without a record (what a crash between naming the file
// and appending its record leaves) is adopted, marked, by the next run that
// takes the board's lock; other files are not message files.
TEST(AppendIndexRecord, MessageFilesWithoutARecordAreAdoptedFirst) {
  IndexWorld w;
  w.dir.File("MAIL/ALLE/ALLE.001", "old, not in any index");
  w.dir.File("MAIL/ALLE/NOTES.TXT", "no message file");
  w.dir.File("MAIL/ALLE/ALLE.1", "no message number");
  w.File("ALLE", "kein Header\r\n");
  IndexRecord adopted;
  adopted.file_name = "ALLE.001";
  adopted.mark = 1;
  IndexRecord expected;
  expected.file_name = "ALLE.002";
  expected.mark = 1;
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), EncodeIndexFile(std::vector<IndexRecord>{adopted, expected}));
}

TEST(AppendIndexRecord, ATornLastRecordIsOverwritten) {
  IndexWorld w;
  w.File("ALLE", kMail);
  std::string one = w.dir.Read("INDEX/ALLE.Dir");
  w.dir.File("INDEX/ALLE.Dir", one + one.substr(0, 50));  // a crash mid-append
  w.File("ALLE", kMail);
  std::string two = w.dir.Read("INDEX/ALLE.Dir");
  ASSERT_EQ(two.size(), 2 * kIndexRecordSize);
  EXPECT_EQ(two.substr(0, 119), one);
  EXPECT_EQ(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(two.data()) + 119).file_name,
            "ALLE.002");
}

TEST(AppendIndexRecord, MissingIndexDirectoryIsARunTimeError) {
  IndexWorld w;
  std::filesystem::remove_all(w.dir.At("INDEX"));
  EXPECT_EQ(RunTimeErrorOf([&] { w.File("ALLE", kMail); }), dos::kPathNotFound);
}

TEST(LoadIndex, CountsAndSumsAsTheRecordsSay) {
  IndexWorld w;
  IndexRecord a;
  a.file_name = "ALLE.001";
  a.size = 100;
  a.mark = 1;
  IndexRecord b = a;
  b.file_name = "ALLE.007";  // no such file: not looked at
  b.size = 23;
  b.mark = 0;
  w.dir.Dir("MAIL/ALLE");
  w.dir.File("INDEX/ALLE.Dir", EncodeIndexFile(std::vector<IndexRecord>{a, b, a}));
  w.store.LoadBoardList();
  w.store.list().current = 1;
  w.store.index().scroll_column = 9;
  w.store.LoadIndex(w.store.IndexFilePath().view());
  const IndexTable& t = w.store.index();
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(t.marked_count, 2);
  EXPECT_EQ(t.total_size, 223);
  EXPECT_EQ(t.scroll_column, 1);
  EXPECT_EQ(t.records[1], b);
}

// An index file cut at every length: no crash, whole records only, never
// more records as the file shrinks.
TEST(LoadIndex, DamagedIndexFileCutAtEveryLength) {
  IndexWorld w;
  for (int i = 0; i < 3; ++i) w.File("ALLE", kMail);
  const std::string file = w.dir.Read("INDEX/ALLE.Dir");
  ASSERT_EQ(file.size(), 3 * kIndexRecordSize);
  int last = 3;
  for (size_t len = file.size() + 1; len-- > 0;) {
    SCOPED_TRACE(len);
    w.dir.File("INDEX/ALLE.Dir", file.substr(0, len));
    w.store.LoadIndex("C:\\INDEX\\ALLE.Dir");
    EXPECT_EQ(w.store.index().count, static_cast<int>(len / kIndexRecordSize));
    EXPECT_LE(w.store.index().count, last);
    last = w.store.index().count;
  }
}

TEST(LoadIndex, OverlongLengthsAreClamped) {
  IndexWorld w;
  w.File("ALLE", kMail);
  std::string file = w.dir.Read("INDEX/ALLE.Dir");
  file[0] = '\xFF';
  file[7] = '\xFF';
  file[88] = '\xFF';
  file[101] = '\xFF';
  w.dir.File("INDEX/ALLE.Dir", file);
  w.store.LoadIndex("C:\\INDEX\\ALLE.Dir");
  ASSERT_EQ(w.store.index().count, 1);
  EXPECT_EQ(w.store.index().records[0].call.size(), 6u);
  EXPECT_EQ(w.store.index().records[0].subject.size(), 80u);
  // 12 characters read; the zeros after the name drop out of it.
  EXPECT_EQ(w.store.index().records[0].file_name.str(), "ALLE.001");
}

// Sizes of a damaged file: the 32-bit total wraps instead of overflowing.
TEST(LoadIndex, HugeSizesWrapTheTotal) {
  IndexWorld w;
  IndexRecord r;
  r.file_name = "ALLE.001";
  r.size = 0x7FFFFFFF;
  w.dir.Dir("MAIL/ALLE");
  w.dir.File("INDEX/ALLE.Dir", EncodeIndexFile(std::vector<IndexRecord>{r, r, r}));
  w.store.LoadIndex("C:\\INDEX\\ALLE.Dir");
  EXPECT_EQ(w.store.index().count, 3);
  EXPECT_EQ(w.store.index().total_size, 0x7FFFFFFD);
}

TEST(LoadIndex, MissingFileRebuildsFromTheDirectory) {
  IndexWorld w;
  w.File("ALLE", kMail);
  w.dir.File("MAIL/ALLE/NOTES.TXT", "frei");
  w.dir.File("MAIL/ALLE/.hidden", "versteckt");
  w.dir.File("MAIL/ALLE/a-very-long-host-name.txt", "kein DOS-Name");
  w.dir.Dir("MAIL/ALLE/SUB");
  std::filesystem::remove(w.dir.At("INDEX/ALLE.Dir"));
  w.store.LoadIndex("C:\\INDEX\\ALLE.Dir");
  const IndexTable& t = w.store.index();
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.records[0].file_name, "ALLE.001");
  EXPECT_EQ(t.records[0].call, "QQ2XYZ");
  EXPECT_EQ(t.records[0].mark, 0);
  EXPECT_EQ(t.records[1].file_name, "NOTES.TXT");
  EXPECT_EQ(t.records[1].size, 0);  // unrecognised: size and time 0
  EXPECT_EQ(t.records[1].file_time, 0u);
  EXPECT_EQ(t.marked_count, 0);
  EXPECT_EQ(t.total_size, static_cast<int32_t>(sizeof kMail - 1));
}

TEST(RebuildIndex, EmptyBoardIsFatal) {
  IndexWorld w;
  w.dir.Dir("MAIL/LEER");
  w.store.LoadBoardList();
  w.store.list().current = w.store.FindBoard("LEER");
  EXPECT_EQ(FatalText([&] { w.store.RebuildIndex(); }),
            "Keine Eintr\x84ge im Verzeichnis / in der Rubrik C:\\MAIL\\LEER");
}

// Readers of every board (search, export) must not end the program at a
// board directory left empty.
TEST(LoadBoardIndex, AnEmptyBoardIsNoEnd) {
  IndexWorld w;
  w.File("ALLE", kMail);
  w.dir.Dir("MAIL/LEER");
  w.dir.File("MAIL/NEU/NEU.001", "ohne Index");
  w.store.LoadBoardList();
  struct Row {
    const char* board;
    bool loaded;
    int count;
  };
  const Row rows[] = {{"ALLE", true, 1}, {"LEER", false, 0}, {"NEU", true, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.board);
    const int i = w.store.FindBoard(r.board);
    EXPECT_EQ(FatalText([&] { EXPECT_EQ(w.store.LoadBoardIndex(i), r.loaded); }), "");
    EXPECT_EQ(w.store.list().current, i);
    EXPECT_EQ(w.store.index().count, r.count);
    EXPECT_EQ(w.store.index().records.size(), static_cast<size_t>(r.count));
    w.store.FreeIndex();
  }
}

TEST(LoadIndex, ShortOfMemory) {
  IndexWorld w;
  for (int i = 0; i < 3; ++i) w.File("ALLE", kMail);
  // Room for the board entry and two records above the reserve.
  HeapAccount small(2 * 4000 + 40000 + 10 + 119);
  BoardStore store(w.fs, w.settings, w.definitions, w.months, w.scanner, small, w.reporter);
  store.LoadBoardList();
  store.list().current = 1;
  EXPECT_EQ(FatalText([&] { store.LoadIndex("C:\\INDEX\\ALLE.Dir"); }),
            "kann \x9A" "bersichtsDatei nicht lesen - zu wenig Speicherplatz");
}

TEST(WriteIndex, WritesAtomicallyAndReleases) {
  IndexWorld w;
  for (int i = 0; i < 2; ++i) w.File("ALLE", kMail);
  const std::string before = w.dir.Read("INDEX/ALLE.Dir");
  w.store.LoadIndex("C:\\INDEX\\ALLE.Dir");
  w.store.index().records.SetMark(0, 0);
  const int64_t free_before = w.heap.FreeBytes();
  w.store.WriteIndex("C:\\INDEX\\ALLE.Dir");
  EXPECT_EQ(w.store.index().count, 2);  // count stays
  EXPECT_TRUE(w.store.index().records.empty());
  EXPECT_EQ(w.heap.FreeBytes(), free_before + 2 * 119);
  std::string after = w.dir.Read("INDEX/ALLE.Dir");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[118], 0);
  EXPECT_EQ(after.substr(119), before.substr(119));
  EXPECT_EQ(w.dir.List("INDEX"), (std::vector<std::string>{"ALLE.Dir", "ALLE.Lck"}));
  // Written again with nothing held: the file stays.
  w.store.WriteIndex("C:\\INDEX\\ALLE.Dir");
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), after);
}

TEST(WriteIndex, CountZeroLeavesTheFile) {
  IndexWorld w;
  w.File("ALLE", kMail);
  const std::string before = w.dir.Read("INDEX/ALLE.Dir");
  w.store.index().count = 0;
  w.store.WriteIndex("C:\\INDEX\\ALLE.Dir");
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), before);
}

TEST(WriteIndex, AFailedReplacementKeepsTheOldFile) {
  IndexWorld w;
  w.File("ALLE", kMail);
  const std::string before = w.dir.Read("INDEX/ALLE.Dir");
  w.store.LoadIndex("C:\\INDEX\\ALLE.Dir");
  w.store.index().records.SetMark(0, 0);
  // A directory with something in it where the temp file must go: no temp
  // file can be written (root or not).
  w.dir.File("INDEX/.ALLE.Dir.velk-tmp/in-the-way", "x");
  EXPECT_NE(RunTimeErrorOf([&] { w.store.WriteIndex("C:\\INDEX\\ALLE.Dir"); }), 0);
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), before);
}

TEST(RecognizeHeader, ReadsOnlyTheFirstTenLines) {
  IndexWorld w;
  HeaderDefinition late = NordboxHeader();
  late.IdLine = 9;
  late.SenderLine = 9;
  w.definitions.HeaderTable = {late};
  std::string text;
  for (int i = 0; i < 9; ++i) text += "Zeile\r\n";
  w.File("ALLE", text + kMail);
  w.File("ALLE", text + "Zeile\r\n" + kMail);  // header on line 10: too late
  w.store.LoadIndex("C:\\INDEX\\ALLE.Dir");
  ASSERT_EQ(w.store.index().count, 2);
  EXPECT_EQ(w.store.index().records[0].call, "QQ2XYZ");
  EXPECT_EQ(w.store.index().records[1].call, "");
}

}  // namespace
}  // namespace velk
