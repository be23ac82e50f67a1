#include "boards/message_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/search_world.h"

namespace velk {
namespace {

using testing::SearchWorld;

TEST(SelectBoards, NamesWildcardsAndLists) {
  BoardList list;
  for (const char* n : {"ALLE", "SAT", "TECHNIK", "TECHSAT", "\x9A" "BER"}) list.entries.push_back({n, 0});
  struct Row {
    const char* choice;
    std::vector<int> boards;
    const char* unmatched;
  };
  const Row rows[] = {
      {"ALLE", {1}, ""},
      {"alle", {1}, ""},                      // any case
      {"*", {1, 2, 3, 4, 5}, ""},
      {"TECH*", {3, 4}, ""},
      {"tech*,alle", {1, 3, 4}, ""},          // list order, not choice order
      {"SAT, TECHSAT ,SAT", {2, 4}, ""},      // blanks around names, each board once
      {"\x81" "ber", {5}, ""},                // an umlaut in either case
      {"S?T", {2}, ""},
      {"ALLE,NOPE", {}, "NOPE"},              // one part naming no board spoils all
      {"X*", {}, "X*"},
      {"", {}, ""},
      {" , ", {}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.choice);
    std::string unmatched = "(unset)";
    EXPECT_EQ(SelectBoards(list, r.choice, &unmatched), r.boards);
    if (r.boards.empty()) {
      EXPECT_EQ(unmatched, r.unmatched);
    }
  }
}

struct Seen {
  std::vector<std::string> messages;  // board/file: bytes
  std::vector<std::string> problems;  // path error
};

Seen WalkAll(SearchWorld& w, const std::vector<int>& boards) {
  Seen seen;
  MessageWalk walk(w.store);
  walk.Walk(
      boards,
      [&](const WalkedMessage& m) {
        seen.messages.push_back(m.board.name.str() + "/" + m.record.file_name.str() + ": " + std::string(m.bytes));
        EXPECT_EQ(m.path.view(), "C:\\MAIL\\" + m.board.name.str() + "\\" + m.record.file_name.str());
        return true;
      },
      [&](const PString& path, int error) { seen.problems.push_back(path.str() + " " + std::to_string(error)); });
  return seen;
}

TEST(MessageWalk, EveryMessageOfTheBoardsInIndexOrder) {
  SearchWorld w;
  w.Board("SAT", {{"SAT.002", "QQ1", "b", "", "zwei"}, {"SAT.001", "QQ2", "a", "", "eins"}});
  w.Board("ALLE", {{"ALLE.001", "QQ3", "c", "", "alle eins"}});
  w.store.list().current = w.store.FindBoard("SAT");
  const Seen seen = WalkAll(w, w.Numbers({"ALLE", "SAT"}));
  EXPECT_EQ(seen.messages, (std::vector<std::string>{"ALLE/ALLE.001: alle eins", "SAT/SAT.002: zwei",
                                                     "SAT/SAT.001: eins"}));
  EXPECT_TRUE(seen.problems.empty());
  EXPECT_EQ(w.store.list().current, w.store.FindBoard("SAT")) << "the current board is kept";
  EXPECT_TRUE(w.store.index().records.empty()) << "the index table is released";
}

TEST(MessageWalk, NamesInAnotherCaseMissingFilesAndBoardsWithoutIndex) {
  SearchWorld w;
  w.Board("ALLE", {{"ALLE.001", "QQ1", "a", "", "eins"}, {"ALLE.002", "QQ1", "b", "", "zwei"},
                   {"ALLE.003", "QQ1", "c", "", "drei"}});
  std::filesystem::rename(w.dir.At("MAIL/ALLE/ALLE.002"), w.dir.At("MAIL/ALLE/alle.002"));
  std::filesystem::remove(w.dir.At("MAIL/ALLE/ALLE.003"));
  // A link where a message file should be is not followed.
  w.dir.File("secret.txt", "geheim");
  w.Board("SAT", {{"SAT.001", "QQ1", "a", "", "x"}});
  std::filesystem::remove(w.dir.At("MAIL/SAT/SAT.001"));
  ASSERT_EQ(symlink(w.dir.At("secret.txt").c_str(), w.dir.At("MAIL/SAT/SAT.001").c_str()), 0);
  // A board without an index is read from its directory; an empty one
  // without an index is passed over (no end of the program).
  w.dir.File("MAIL/NEU/NEU.001", "neu\r\n");
  w.dir.Dir("MAIL/LEER");
  w.Reload();
  const Seen seen = WalkAll(w, w.Numbers({"ALLE", "LEER", "NEU", "SAT"}));
  EXPECT_EQ(seen.messages, (std::vector<std::string>{"ALLE/ALLE.001: eins", "ALLE/ALLE.002: zwei",
                                                     "NEU/NEU.001: neu\r\n"}));
  EXPECT_EQ(seen.problems, (std::vector<std::string>{"C:\\MAIL\\ALLE\\ALLE.003 2", "C:\\MAIL\\SAT\\SAT.001 5"}));
}

TEST(MessageWalk, EndsWhenToldAndABoardDirectoryLinkIsNotFollowed) {
  SearchWorld w;
  w.Board("ALLE", {{"ALLE.001", "QQ1", "a", "", "eins"}, {"ALLE.002", "QQ1", "b", "", "zwei"}});
  w.Board("SAT", {{"SAT.001", "QQ1", "a", "", "x"}});
  MessageWalk walk(w.store);
  int seen = 0;
  EXPECT_FALSE(walk.Walk(w.Numbers({"ALLE", "SAT"}), [&](const WalkedMessage&) { return ++seen < 1; },
                         [](const PString&, int) {}));
  EXPECT_EQ(seen, 1);

  // SAT's directory replaced by a link to ALLE's.
  std::filesystem::remove_all(w.dir.At("MAIL/SAT"));
  ASSERT_EQ(symlink(w.dir.At("MAIL/ALLE").c_str(), w.dir.At("MAIL/SAT").c_str()), 0);
  std::vector<std::string> problems;
  int messages = 0;
  walk.Walk({w.store.FindBoard("SAT")}, [&](const WalkedMessage&) { return ++messages > 0; },
            [&](const PString& path, int) { problems.push_back(path.str()); });
  EXPECT_EQ(messages, 0);
  EXPECT_EQ(problems, std::vector<std::string>{"C:\\MAIL\\SAT"});
}

}  // namespace
}  // namespace velk
