#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace velk {
namespace {

TEST(Cp437, TableSamples) {
  struct Row {
    uint8_t code;
    char32_t unicode;
    const char* note;
  } rows[] = {
      {0x00, 0x0020, "NUL looks blank"},
      {0x01, 0x263A, "smiley"},
      {0x03, 0x2665, "heart"},
      {0x07, 0x2022, "bell glyph"},
      {0x0A, 0x25D9, "line feed glyph"},
      {0x1B, 0x2190, "escape glyph"},
      {0x1F, 0x25BC, "last control"},
      {0x20, 0x0020, "space"},
      {0x41, 0x0041, "A"},
      {0x7E, 0x007E, "tilde"},
      {0x7F, 0x2302, "house"},
      {0x81, 0x00FC, "u umlaut"},
      {0x84, 0x00E4, "a umlaut"},
      {0x8E, 0x00C4, "A umlaut"},
      {0x94, 0x00F6, "o umlaut"},
      {0x99, 0x00D6, "O umlaut"},
      {0x9A, 0x00DC, "U umlaut"},
      {0xB3, 0x2502, "light vertical"},
      {0xC9, 0x2554, "double down right"},
      {0xDB, 0x2588, "full block"},
      {0xE1, 0x00DF, "sharp s"},
      {0xFE, 0x25A0, "square"},
      {0xFF, 0x00A0, "no-break space"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(Cp437ToUnicode(r.code), r.unicode);
  }
}

TEST(Cp437, EveryCodeRoundTripsExceptNul) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    SCOPED_TRACE(c);
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(c));
    EXPECT_TRUE(seen.insert(u).second) << "duplicate glyph";
    EXPECT_EQ(UnicodeToCp437(u), c);
  }
}

TEST(Cp437, ReverseOfControlsAndMissing) {
  EXPECT_EQ(UnicodeToCp437(U'\n'), 10);
  EXPECT_EQ(UnicodeToCp437(U'\r'), 13);
  EXPECT_EQ(UnicodeToCp437(0), 0);
  EXPECT_EQ(UnicodeToCp437(0x7F), 0x7F);
  EXPECT_EQ(UnicodeToCp437(0x20AC), -1);  // euro sign
  EXPECT_EQ(UnicodeToCp437(0x00E3), -1);  // a tilde
  EXPECT_EQ(UnicodeToCp437(0x1F600), -1);
}

TEST(Cp437, Utf8Conversions) {
  EXPECT_EQ(Cp437ToUtf8("f\x81r \x84\x94\xE1"), "f\xC3\xBCr \xC3\xA4\xC3\xB6\xC3\x9F");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
  EXPECT_EQ(Utf8ToCp437("f\xC3\xBCr"), "f\x81r");
  // Euro sign and an emoji are dropped, so is a stray continuation byte.
  EXPECT_EQ(Utf8ToCp437("a\xE2\x82\xAC" "b\xF0\x9F\x98\x80" "c\x80" "d"), "abcd");
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
}

TEST(Cp437, DecodeUtf8RejectsBadForms) {
  struct Row {
    std::string bytes;
    int32_t first;
    const char* note;
  } rows[] = {
      {"A", 'A', "ascii"},
      {"\xC3\xA4", 0xE4, "two bytes"},
      {"\xE2\x82\xAC", 0x20AC, "three bytes"},
      {"\xF0\x9F\x98\x80", 0x1F600, "four bytes"},
      {"\xC0\xAF", -1, "overlong slash"},
      {"\xE0\x80\xAF", -1, "overlong three bytes"},
      {"\xED\xA0\x80", -1, "surrogate"},
      {"\xF4\x90\x80\x80", -1, "beyond U+10FFFF"},
      {"\xC3", -1, "cut short"},
      {"\xFF", -1, "never valid"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(r.bytes, &pos), r.first);
    EXPECT_EQ(pos, r.first < 0 ? 1u : r.bytes.size());
    EXPECT_EQ(IsValidUtf8(r.bytes), r.first >= 0);
  }
}

TEST(Cp437, CodesetNames) {
  EXPECT_TRUE(CodesetIsUtf8("UTF-8"));
  EXPECT_TRUE(CodesetIsUtf8("utf8"));
  EXPECT_FALSE(CodesetIsUtf8("ANSI_X3.4-1968"));
  EXPECT_FALSE(CodesetIsUtf8("ISO-8859-1"));
}

TEST(ForTerminalOutput, ControlCodes) {
  // Bell, backspace, tab, line feed and carriage return stay controls.
  EXPECT_EQ(ForTerminalOutput("a\x07\x08\t\r\n", true), "a\x07\x08\t\r\n");
  EXPECT_EQ(ForTerminalOutput("a\x07\x08\t\r\n", false), "a\x07\x08\t\r\n");
  // Escape never reaches the terminal as a control.
  EXPECT_EQ(ForTerminalOutput("\x1B[2J", true), "\xE2\x86\x90[2J");
  EXPECT_EQ(ForTerminalOutput("\x1B[2J\x01\x7F", false), "?[2J??");
  EXPECT_EQ(ForTerminalOutput("\x01\x7F", true), "\xE2\x98\xBA\xE2\x8C\x82");
  EXPECT_EQ(ForTerminalOutput("\x84\xC4", true), "\xC3\xA4\xE2\x94\x80");
  EXPECT_EQ(ForTerminalOutput("\x84\xC4", false), "\x84\xC4");
}

}  // namespace
}  // namespace velk
