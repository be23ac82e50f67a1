#include "boards/board_list.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

BoardList Boards(std::initializer_list<const char*> names) {
  BoardList l;
  for (const char* n : names) l.entries.push_back(BoardEntry{n, 0});
  return l;
}

std::string Names(const BoardList& l) {
  std::string s;
  for (const auto& e : l.entries) s += e.name.str() + (e.mark ? "*" : "") + " ";
  return s;
}

TEST(FindBoard, FindsEveryBoardAndNothingInAnEmptyList) {
  BoardList l = Boards({"ALLE", "SAT", "TEST"});
  EXPECT_EQ(l.FindBoard("ALLE"), 1);
  EXPECT_EQ(l.FindBoard("TEST"), 3);
  EXPECT_EQ(l.FindBoard("test"), 0);  // byte for byte
  EXPECT_EQ(l.FindBoard("ALLEXXXXX"), 0);
  EXPECT_EQ(BoardList{}.FindBoard("ALLE"), 0);
  EXPECT_EQ(BoardList{}.FindBoard(""), 0);
}

TEST(SortBoardList, SortsByteWiseAndKeepsCurrent) {
  BoardList l = Boards({"ZZ", "A", "AB"});
  l.current = 1;  // ZZ
  l.SortBoardList();
  EXPECT_EQ(Names(l), "A AB ZZ ");
  EXPECT_EQ(l.current, 3);

  BoardList u = Boards({"\x8E" "RGER", "ZZ", "A"});  // Ä sorts after Z (byte 142)
  u.SortBoardList();
  EXPECT_EQ(u.current, 0);
  EXPECT_EQ(u.at(3).name, "\x8E" "RGER");
}

TEST(SortBoardList, EmptyListStaysEmpty) {
  BoardList l;
  l.SortBoardList();
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.current, 0);
}

TEST(RemoveBoard, CurrentFollows) {
  BoardList l = Boards({"A", "B", "C"});
  l.current = 3;
  l.RemoveBoard(1);
  EXPECT_EQ(Names(l), "B C ");
  EXPECT_EQ(l.current, 2);
  l.RemoveBoard(2);
  EXPECT_EQ(l.current, 0);
}

TEST(BoardFile, EncodesByteForByte) {
  BoardList l = Boards({"ALLE", "SOFTWARE"});
  l.at(1).mark = 1;
  std::string expected("\x04" "ALLE\0\0\0\0\x01" "\x08" "SOFTWARE\x00", 20);
  EXPECT_EQ(EncodeBoardFile(l), expected);
  EXPECT_EQ(EncodeBoardFile(BoardList{}), "");
}

TEST(BoardFile, MarksReachTheBoardsTheyName) {
  BoardList l = Boards({"SAT", "ALLE", "TEST"});
  BoardList stored = Boards({"GONE", "TEST", "ALLE"});
  stored.at(1).mark = 1;
  stored.at(3).mark = 1;
  ApplyBoardFile(l, EncodeBoardFile(stored));
  EXPECT_EQ(Names(l), "SAT ALLE* TEST ");
}

TEST(BoardFile, IgnoredBytesAfterTheNameAndAPartialRecord) {
  BoardList l = Boards({"AB", "CD"});
  // 25 bytes: two records and five left over.  The first record carries
  // garbage after its name; the second a length beyond 8 and mark 9.
  std::string bytes("\x02" "ABxyzxyz\x01" "\x0F" "CD\0\0\0\0\0\0\x09" "\x02" "CD\0\0", 25);
  ApplyBoardFile(l, bytes);
  EXPECT_EQ(Names(l), "AB* CD ");
}

// VELK.RUB cut at every length never reads past its end nor marks more
// boards than its whole records name.
TEST(BoardFile, CutAtEveryLength) {
  BoardList stored = Boards({"A", "BB", "CCC"});
  for (auto& e : stored.entries) e.mark = 1;
  std::string file = EncodeBoardFile(stored);
  int last = 3;
  for (size_t len = file.size() + 1; len-- > 0;) {
    SCOPED_TRACE(len);
    std::string cut = file.substr(0, len);
    BoardList l = Boards({"A", "BB", "CCC"});
    ApplyBoardFile(l, cut);
    int marked = 0;
    for (int i = 1; i <= l.count(); ++i) {
      marked += l.at(i).mark;
      if (l.at(i).mark) {
        EXPECT_LE(static_cast<size_t>(i) * kBoardRecordSize, len);
      }
    }
    EXPECT_EQ(marked, static_cast<int>(len / kBoardRecordSize));
    EXPECT_LE(marked, last);
    last = marked;
  }
}

}  // namespace
}  // namespace velk
