#include "text/line_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
namespace {

// What the window must show: at step k (from 0) line i is the stream's
// line k + i, the empty line beyond the end or outside 0..9.
std::string Expected(const std::vector<std::string>& lines, int step, int i) {
  if (i < 0 || i >= kWindowLines) return "";
  const size_t n = static_cast<size_t>(step + i);
  return n < lines.size() ? lines[n] : "";
}

TEST(LineWindow, ShowsEachLineInTurnWithTheNineAfterItThenOneEmptyLine) {
  struct Row {
    const char* note;
    std::string bytes;
    std::vector<std::string> lines;
  };
  std::vector<Row> rows = {
      {"empty stream", "", {}},
      {"one line without an end", "only", {"only"}},
      {"three lines, mixed ends", "a\r\nb\nc\r", {"a", "b", "c"}},
      {"empty lines inside", "a\r\n\r\n\r\nd\r\n", {"a", "", "", "d"}},
  };
  Row many{"more lines than the window", "", {}};
  for (int i = 0; i < 25; ++i) {
    many.lines.push_back("line " + std::to_string(i));
    many.bytes += many.lines.back() + "\r\n";
  }
  rows.push_back(many);
  Row nine{"exactly nine lines", "", {}};
  for (int i = 0; i < 9; ++i) {
    nine.lines.push_back(std::string(1, static_cast<char>('a' + i)));
    nine.bytes += nine.lines.back() + "\n";
  }
  rows.push_back(nine);

  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    MemorySource src(r.bytes);
    LineReader reader(src);
    LineWindow window(reader);
    EXPECT_EQ(window.LinesRead(), static_cast<int64_t>(std::min<size_t>(r.lines.size(), 9)));
    int steps = 0;
    while (window.Next()) {
      SCOPED_TRACE("step " + std::to_string(steps));
      for (int i = -2; i <= kWindowLines + 1; ++i) {
        EXPECT_EQ(window.At(i).str(), Expected(r.lines, steps, i)) << "line " << i;
      }
      EXPECT_EQ(window.LinesRead(), static_cast<int64_t>(std::min<size_t>(r.lines.size(), steps + 10)));
      ++steps;
      ASSERT_LE(steps, 100);
    }
    EXPECT_EQ(steps, static_cast<int>(r.lines.size()) + 1);
    EXPECT_FALSE(window.Next()) << "stays at its end";
    EXPECT_EQ(window.LinesRead(), static_cast<int64_t>(r.lines.size()));
  }
}

TEST(LineWindow, TheCurrentLineMayBeRewrittenWithoutTouchingTheOthers) {
  MemorySource src("a\r\nb\r\nc\r\n");
  LineReader reader(src);
  LineWindow window(reader);
  ASSERT_TRUE(window.Next());
  window.Current() = "rewritten";
  EXPECT_EQ(window[0].str(), "rewritten");
  EXPECT_EQ(window[1].str(), "b");
  ASSERT_TRUE(window.Next());
  EXPECT_EQ(window[0].str(), "b");
  EXPECT_EQ(window[1].str(), "c");
  EXPECT_EQ(window[kWindowLines - 1].str(), "");
}

}  // namespace
}  // namespace velk
