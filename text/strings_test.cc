// Tests of the text and number helpers: exact widths, paddings and case
// rules, ParseNumber's strictness, dates, and FormatOne's template filling.
#include "text/strings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "text/scanner.h"

namespace velk {
namespace {

TEST(CaseConversion, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperCase("abc xyz \x84\x94\x81 \xE1z09").str(), "ABC XYZ \x84\x94\x81 \xE1Z09");
  EXPECT_EQ(LowerCase("ABC XYZ \x8E\x99\x9A @[Z").str(), "abc xyz \x8E\x99\x9A @[z");
  EXPECT_EQ(UpperCase("`{").str(), "`{");  // the neighbours of a and z stay
  EXPECT_EQ(UpperCase("").str(), "");
}

struct NumberCase {
  int32_t n;
  int w;  // width, where the function takes one
  std::string expected;
};

void RunNumberTable(const char* name, PString (*f)(int32_t, int), const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(name) + "(" + std::to_string(c.n) + ", " + std::to_string(c.w) + ")");
    EXPECT_EQ(f(c.n, c.w).str(), c.expected);
  }
}

TEST(NumberText, FormatNumberTwoDigitsRightAlign8) {
  RunNumberTable("FormatNumber", [](int32_t n, int) { return FormatNumber(n); },
                 {{0, 0, "0"}, {-1, 0, "-1"}, {2147483647, 0, "2147483647"}, {INT32_MIN, 0, "-2147483648"}});
  RunNumberTable("TwoDigits", [](int32_t n, int) { return TwoDigits(n); },
                 {{0, 0, "00"},
                  {5, 0, "05"},
                  {10, 0, "10"},
                  {12, 0, "12"},
                  {99, 0, "99"},
                  {123, 0, "12"},
                  {-5, 0, "05"},    // "-5", first character replaced
                  {-12, 0, "01"}});  // "-12" cut to "-1", then "01"
  RunNumberTable("RightAlign8", [](int32_t n, int) { return RightAlign8(n); },
                 {{4711, 0, "    4711"},
                  {0, 0, "       0"},
                  {12345678, 0, "12345678"},
                  {123456789, 0, "12345678"},
                  {-1234567, 0, "-1234567"},
                  {-12345678, 0, "-1234567"}});
}

TEST(NumberText, ZeroPadded) {
  RunNumberTable("ZeroPadded", ZeroPadded,
                 {{7, 3, "007"},
                  {-5, 4, "00-5"},
                  {12, 0, "12"},
                  {1234, 2, "1234"},
                  {0, 1, "0"},
                  {0, 0, "0"},
                  {5, -3, "5"},
                  {42, 255, std::string(253, '0') + "42"},
                  {1, 300, std::string(255, '0')}});  // 300 characters cut to 255
}

TEST(NumberText, HexDigits) {
  RunNumberTable("HexDigits", HexDigits,
                 {{255, 2, "FF"},
                  {10, 3, "00A"},
                  {0, 4, "0000"},
                  {0, 0, "0"},
                  {15, 0, "F"},
                  {26, 2, "1A"},
                  {0x12345678, 8, "12345678"},
                  {0x7FFFFFFF, 10, "007FFFFFFF"},
                  {255, 1, "F"},          // out of range: the lowest digit
                  {-1, 4, "FFFF"},        // out of range: two's complement digits
                  {-1, 10, "00FFFFFFFF"},
                  {1, 300, std::string(255, '0')}});
}

TEST(ParseNumber, Table) {
  struct Case {
    std::string text;
    int expected;
    const char* note;
  };
  std::vector<Case> cases = {
      {"12", 12, "decimal"},
      {" 12", 12, "leading blank"},
      {"   -12", -12, "blanks and sign"},
      {"12 ", 0, "trailing blank"},
      {"1a", 0, "letter after digits"},
      {"-3", -3, "minus"},
      {"+5", 5, "plus"},
      {"007", 7, "leading zeros"},
      {"$1F", 31, "hex"},
      {"$1f", 31, "hex lower case"},
      {"-$1F", -31, "sign before $"},
      {"$1G", 0, "not a hex digit"},
      {"", 0, "empty"},
      {"+", 0, "lone +"},
      {"-", 0, "lone -"},
      {"$", 0, "lone $"},
      {"   ", 0, "blanks only"},
      {"- 12", 0, "blank after the sign"},
      {"1 2", 0, "blank inside"},
      {"\t12", 0, "a tab is no blank"},
      {"--1", 0, "two signs"},
      {"$-1", 0, "sign after $"},
      {"1F", 0, "hex digits without $"},
      {"32767", 32767, "largest"},
      {"-32768", -32768, "smallest"},
      {"32768", 0, "too large"},
      {"40000", 0, "too large"},
      {"-32769", 0, "too small"},
      {"99999999999999999999", 0, "far too large, no overflow"},
      {"$7FFF", 32767, "largest in hex"},
      {"-$8000", -32768, "smallest in hex"},
      {"$8000", 0, "too large in hex"},
      {"$FFFF", 0, "too large in hex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\": " + c.note);
    EXPECT_EQ(ParseNumber(c.text), c.expected);
  }
}

TEST(DateText, Layout) {
  EXPECT_EQ(DateText(1994, 3, 5).str(), "05.03.94");
  EXPECT_EQ(DateText(2005, 12, 31).str(), "31.12.05");
  EXPECT_EQ(DateText(2000, 1, 1).str(), "01.01.00");
  EXPECT_EQ(DateText(1980, 10, 9).str(), "09.10.80");
  std::tm tm{};
  tm.tm_year = 94;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  EXPECT_EQ(TodayText(tm).str(), "05.03.94");
  EXPECT_EQ(NowText(tm).str(), "09:05:07");
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 59;
  EXPECT_EQ(NowText(tm).str(), "23:59:59");
}

TEST(DateText, SystemClockHasTheLayout) {
  auto digits_at = [](const PString& s, std::initializer_list<int> at) {
    for (int i : at) {
      if (!std::isdigit(static_cast<unsigned char>(s[static_cast<size_t>(i)]))) return false;
    }
    return true;
  };
  PString today = TodayText();
  ASSERT_EQ(today.size(), 8u);
  EXPECT_TRUE(digits_at(today, {0, 1, 3, 4, 6, 7}));
  EXPECT_EQ(today[2], '.');
  EXPECT_EQ(today[5], '.');
  PString now = NowText();
  ASSERT_EQ(now.size(), 8u);
  EXPECT_TRUE(digits_at(now, {0, 1, 3, 4, 6, 7}));
  EXPECT_EQ(now[2], ':');
  EXPECT_EQ(now[5], ':');
}

TEST(LastPos, Positions) {
  EXPECT_EQ(LastPos('"', "KEY = \"abc\""), 11);
  EXPECT_EQ(LastPos('x', "abc"), 0);
  EXPECT_EQ(LastPos('x', ""), 0);
  EXPECT_EQ(LastPos('a', "a"), 1);
  EXPECT_EQ(LastPos('b', "abcb"), 4);
  EXPECT_EQ(LastPos('c', "abcd"), PosFrom("c", "abcd", 1));  // once: same as the first
}

TEST(PadRight, PadsByAtMost78) {
  EXPECT_EQ(PadRight("", 80).str(), std::string(78, ' '));
  EXPECT_EQ(PadRight("abcdefghij", 5).str(), "abcde");
  EXPECT_EQ(PadRight("ab", 5).str(), "ab   ");
  EXPECT_EQ(PadRight("ab", 0).str(), "");
  EXPECT_EQ(PadRight("ab", -1).str(), "");
  EXPECT_EQ(PadRight("x", 255).str(), "x" + std::string(78, ' '));
  EXPECT_EQ(PadRight(std::string(200, 'y'), 255).str(), std::string(200, 'y') + std::string(55, ' '));
}

TEST(TrimRight, OnlyTrailingBlanks) {
  EXPECT_EQ(TrimRight(std::string(32, ' ')).str(), "");
  EXPECT_EQ(TrimRight("ab  ").str(), "ab");
  EXPECT_EQ(TrimRight("  ab").str(), "  ab");
  EXPECT_EQ(TrimRight("a b ").str(), "a b");
  EXPECT_EQ(TrimRight("ab\t").str(), "ab\t");
  EXPECT_EQ(TrimRight("").str(), "");
}

TEST(FormatOne, Table) {
  struct Case {
    std::string tmpl, value, expected;
    const char* note;
  };
  std::vector<Case> cases = {
      {"ABC.%3D", "7", "ABC.007", "zero-padded number"},
      {"ABC.%3D", "x", "ABC.000", "no number gives 0"},
      {"ABC.%3d", "7", "ABC.007", "letter in either case"},
      {"ABC%", "7", "ABC%", "% at the end"},
      {"ABC.%3", "7", "ABC.%3", "ends after the digits"},
      {"%q%s", "7", "%q%s", "other letter: a later % is not looked at"},
      {"plain", "7", "plain", "no %"},
      {"%d", "-5", "-5", "negative, no width"},
      {"%4d", "-5", "00-5", "negative with width"},
      {"%D", "12 ", "0", "ParseNumber is strict"},
      {"%3x", "255", "0FF", "hex digits"},
      {"%X", "$1F", "F", "width 0 gives one digit"},
      {"%S!", "", "!", "empty value"},
      {"%5s", "AB", "AB", "the width is not used for S"},
      {"a%sb%sc", "X", "aXb%sc", "only the first directive"},
      {"%s", std::string(300, 'v'), std::string(255, 'v'), "cut to 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpl + " <- " + c.value + ": " + c.note);
    PString t(c.tmpl);
    FormatOne(t, c.value);
    EXPECT_EQ(t.str(), c.expected);
  }
}

TEST(FormatOne, NameThenPartNumber) {
  PString t("%s-%2X");
  FormatOne(t, "NAME");
  EXPECT_EQ(t.str(), "NAME-%2X");
  FormatOne(t, "26");
  EXPECT_EQ(t.str(), "NAME-1A");
  PString u("%s.%3D");
  FormatOne(u, "CODE");
  FormatOne(u, "7");
  EXPECT_EQ(u.str(), "CODE.007");
}

}  // namespace
}  // namespace velk
