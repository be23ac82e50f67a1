// Tests of the printout line splitter: line ends of every kind, lines cut
// across pieces, over-long lines.
#include "text/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
namespace {

std::vector<std::string> Lines(const std::vector<std::string>& pieces) {
  std::vector<std::string> out;
  PrintoutLines lines;
  auto take = [&out](std::string_view l) { out.emplace_back(l); };
  for (const std::string& p : pieces) lines.Feed(p, take);
  lines.End(take);
  return out;
}

TEST(PrintoutLines, LineEndsAndPieces) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    const char* note;
  };
  const Case cases[] = {
      {{"a\nb\r\nc\rd"}, {"a", "b", "c", "d"}, "LF, CR LF, CR, no end"},
      {{"a\r", "\nb\n"}, {"a", "b"}, "CR LF across two pieces"},
      {{"a\r", "b\r"}, {"a", "b"}, "CR at a piece's end, then no LF"},
      {{"\n\n"}, {"", ""}, "empty lines"},
      {{"ab", "cd", "\nef"}, {"abcd", "ef"}, "a line in pieces"},
      {{""}, {}, "nothing"},
      {{std::string(kMaxPrintoutLine + 5, 'x') + "\n"}, {std::string(kMaxPrintoutLine, 'x'), "xxxxx"},
       "an over-long line goes on in the next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(Lines(c.pieces), c.lines);
  }
}

}  // namespace
}  // namespace velk
