#include "search/board_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/testing.h"

namespace velk {
namespace {

using testing::SearchWorld;

// A hit as one line: board, file, call, date, subject, line, column,
// length, offset, and "S" for a hit in the subject alone.
std::string Show(const MessageHit& h) {
  return h.board.str() + "|" + h.file_name.str() + "|" + h.call.str() + "|" + h.date.str() + "|" +
         h.subject.str() + "|" + h.line + "|" + std::to_string(h.column) + "+" + std::to_string(h.length) +
         "@" + std::to_string(h.offset) + (h.in_subject ? " S" : "");
}

std::vector<std::string> Hits(SearchWorld& w, std::string_view term, const std::vector<std::string>& boards,
                              SearchCounts* counts = nullptr, int workers = 1) {
  std::vector<std::string> hits;
  BoardSearch search(w.store, workers);
  SearchCounts c = search.Search(
      term, w.Numbers(boards),
      [&](const MessageHit& h) {
        hits.push_back(Show(h));
        return true;
      },
      [](const PString&, int) {});
  if (counts != nullptr) *counts = c;
  return hits;
}

TEST(BoardSearch, SubjectsAndLinesAcrossBoards) {
  SearchWorld w;
  w.Board("ALLE", {{"ALLE.001", "QQ2XYZ", "Treffen am Sonntag", "12.03.94",
                    "QQ2XYZ > ALLE 12.03.94\r\nTitel: Treffen am Sonntag\r\nWir treffen uns\r\nam Relais.\r\n"},
                   {"ALLE.002", "QQ3ABC", "Relaisausfall", "13.03.94", "Der Umsetzer ist aus.\r\n"}});
  w.Board("TECHNIK", {{"TECHNIK.001", "QQ4DEF", "Antennen", "01.04.94",
                       "Yagi f\x81r das RELAIS\nund noch ein relais\rEnde relais relais\r\n"}});
  SearchCounts counts;
  EXPECT_EQ(Hits(w, "relais", {"ALLE", "TECHNIK"}, &counts),
            (std::vector<std::string>{
                "ALLE|ALLE.001|QQ2XYZ|12.03.94|Treffen am Sonntag|am Relais.|3+6@71",
                // in the subject alone: the subject is the line
                "ALLE|ALLE.002|QQ3ABC|13.03.94|Relaisausfall|Relaisausfall|0+6@0 S",
                // LF and CR end lines too; one hit per line
                "TECHNIK|TECHNIK.001|QQ4DEF|01.04.94|Antennen|Yagi f\x81r das RELAIS|13+6@13",
                "TECHNIK|TECHNIK.001|QQ4DEF|01.04.94|Antennen|und noch ein relais|13+6@33",
                "TECHNIK|TECHNIK.001|QQ4DEF|01.04.94|Antennen|Ende relais relais|5+6@45",
            }));
  EXPECT_EQ(counts.boards, 2);
  EXPECT_EQ(counts.messages, 3);
  EXPECT_EQ(counts.hits, 5);
  EXPECT_EQ(counts.problems, 0);
  // A subject that is in the text too gives only the text's line.
  EXPECT_EQ(Hits(w, "SONNTAG", {"ALLE"}),
            std::vector<std::string>{"ALLE|ALLE.001|QQ2XYZ|12.03.94|Treffen am Sonntag|Titel: Treffen am Sonntag|"
                                     "18+7@42"});
  EXPECT_EQ(Hits(w, "QQ9", {"ALLE", "TECHNIK"}), std::vector<std::string>{});
}

TEST(BoardSearch, UmlautsInEitherCaseAndLongLines) {
  SearchWorld w;
  std::string long_line(600, 'x');
  long_line.replace(400, 5, "\x8E" "RGER");
  w.Board("ALLE", {{"ALLE.001", "QQ1", "\x8E" "rger", "", "Viel \x84rger heute\r\n"},
                   {"ALLE.002", "QQ1", "lang", "", "kurz\r\n" + long_line + "\r\n"}});
  const std::vector<std::string> hits = Hits(w, "\x84rger", {"ALLE"});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], "ALLE|ALLE.001|QQ1||\x8E" "rger|Viel \x84rger heute|5+5@5");
  // The piece of 255 that holds the hit (bytes 255..509 of the line).
  std::string piece = long_line.substr(255, 255);
  EXPECT_EQ(hits[1], "ALLE|ALLE.002|QQ1||lang|" + piece + "|145+5@" + std::to_string(6 + 400));
}

// Several threads read and search the files; the hits still come in
// index and line order, window after window.
TEST(BoardSearch, TheSameHitsInTheSameOrderWithSeveralWorkers) {
  SearchWorld w;
  std::vector<testing::MailSpec> mails;
  for (int i = 1; i <= 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "ALLE.%03d", i);
    std::string text = "Zeile eins\r\n";
    if (i % 7 == 0) text += "Relais " + std::to_string(i) + "\r\nnoch ein RELAIS\r\n";
    mails.push_back({name, "QQ1", i % 11 == 0 ? "Relais im Titel" : "Titel", "", text});
  }
  w.Board("ALLE", mails);
  w.Board("SAT", {{"SAT.001", "QQ2", "x", "", "relais\r\n"}});
  SearchCounts one, four;
  const std::vector<std::string> serial = Hits(w, "relais", {"ALLE", "SAT"}, &one, 1);
  EXPECT_EQ(one.hits, 2 * 42 + 24 + 1);  // two lines in 42 messages, 24 subjects alone (not 77, 154, 231), SAT
  EXPECT_EQ(Hits(w, "relais", {"ALLE", "SAT"}, &four, 4), serial);
  EXPECT_EQ(four.hits, one.hits);
  EXPECT_EQ(four.messages, 301);
  EXPECT_EQ(serial.front().substr(0, 14), "ALLE|ALLE.007|");
  EXPECT_EQ(serial.back().substr(0, 12), "SAT|SAT.001|");
}

TEST(BoardSearch, StopsWhenToldAndReportsUnreadableFiles) {
  SearchWorld w;
  w.Board("ALLE", {{"ALLE.001", "QQ1", "a", "", "tnc\r\ntnc\r\n"}, {"ALLE.002", "QQ1", "b", "", "tnc\r\n"}});
  std::filesystem::remove(w.dir.At("MAIL/ALLE/ALLE.002"));
  BoardSearch search(w.store);
  std::vector<std::string> problems;
  int hits = 0;
  search.Search("TNC", w.Numbers({"ALLE"}), [&](const MessageHit&) { return ++hits < 1; },
                [&](const PString& p, int e) { problems.push_back(p.str() + " " + std::to_string(e)); });
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(problems.empty()) << "stopped before the missing file";
  hits = 0;
  const SearchCounts c = search.Search("TNC", w.Numbers({"ALLE"}), [&](const MessageHit&) { return ++hits > 0; },
                                       [&](const PString& p, int e) { problems.push_back(p.str() + " " + std::to_string(e)); });
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(c.problems, 1);
  EXPECT_EQ(problems, std::vector<std::string>{"C:\\MAIL\\ALLE\\ALLE.002 2"});
}

}  // namespace
}  // namespace velk
