// Tests of the long strings: the cut at 300 characters and the first and
// last position of a character.
#include "monitor/long_string.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

std::string Digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

LongString Long(std::string_view text) {
  LongString s;
  LongAppend(s, text);
  return s;
}

TEST(LongAppend, CutsAtThreeHundred) {
  LongString s = Long(std::string(100, 'x'));
  const std::string appended = std::string(200, 'a') + std::string(55, 'b');
  LongAppend(s, appended);
  EXPECT_EQ(LongLength(s), 300);
  EXPECT_EQ(std::string(s.view()), std::string(100, 'x') + appended.substr(0, 200));
}

TEST(LongAppend, FullStringStaysAsItIs) {
  LongString s = Long(Digits(255));
  LongAppend(s, Digits(45));
  ASSERT_EQ(LongLength(s), 300);
  const std::string before(s.view());
  LongAppend(s, "more");
  LongAppend(s, "");
  EXPECT_EQ(std::string(s.view()), before);
}

TEST(LongAppend, AppendsInOrderAndClearEmpties) {
  LongString s;
  LongAppend(s, "ab");
  LongAppend(s, "\r\n");
  LongAppend(s, "cd");
  EXPECT_EQ(std::string(s.view()), "ab\r\ncd");
  s.clear();
  EXPECT_EQ(LongLength(s), 0);
  LongAppend(s, "z");
  EXPECT_EQ(std::string(s.view()), "z");
}

TEST(LongPos, FirstAndLast) {
  struct Case {
    std::string text;
    char c;
    uint16_t first, last;
    const char* note;
  };
  const Case cases[] = {
      {"", '\r', 0, 0, "empty"},
      {"AB\rCD\r", '\r', 3, 6, "two CRs"},
      {"AB\rCD", '\r', 3, 3, "one CR: first equals last"},
      {"ABC", 'A', 1, 1, "at position 1"},
      {"ABCA", 'A', 1, 4, "at both ends"},
      {"ABC", 'x', 0, 0, "absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    LongString s = Long(c.text);
    EXPECT_EQ(LongPos(c.c, s), c.first);
    EXPECT_EQ(LongPosLast(c.c, s), c.last);
  }
}

TEST(LongPos, FullStringWithoutTheCharacter) {
  LongString s = Long(Digits(255));
  LongAppend(s, Digits(45));
  ASSERT_EQ(LongLength(s), 300);
  EXPECT_EQ(LongPos('\r', s), 0);
  EXPECT_EQ(LongPosLast('\r', s), 0);
  // The last position is found at 300, and nothing beyond the length counts.
  s.characters[299] = '\r';
  EXPECT_EQ(LongPos('\r', s), 300);
  s.length = 299;
  EXPECT_EQ(LongPosLast('\r', s), 0);
}

}  // namespace
}  // namespace velk
