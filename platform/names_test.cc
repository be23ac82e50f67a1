#include <gtest/gtest.h>

#include <random>

#include "platform/files.h"

namespace velk {
namespace {

TEST(NameRule, HostToCp437AndBack) {
  struct Row {
    std::string host;
    std::string cp437;
    const char* note;
  } rows[] = {
      {"ALLE.001", "ALLE.001", "ASCII unchanged"},
      {"M\xC3\xBCll", "M\x81ll", "umlaut as its CP437 code"},
      {"\xE2\x95\x94", "\xC9", "box drawing"},
      {"\xE2\x98\xBA", "\x01", "smiley glyph is code 1"},
      {"\xE2\x8C\x82", "\x7F", "house glyph is code 127"},
      {"\xC2\xA0", "\xFF", "no-break space is code 255"},
      {"caf\xE9", "caf%E9", "Latin-1 byte, not UTF-8"},
      {"\xE2\x82\xAC", "%E2%82%AC", "euro sign: CP437 lacks it"},
      {"S\xC3\xA3o", "S%C3%A3o", "a tilde: CP437 lacks it"},
      {"a\x01" "b", "a%01b", "control character"},
      {"a\x7F", "a%7F", "delete character"},
      {"\xC0\xAF", "%C0%AF", "overlong form"},
      {"50%", "50%", "percent sign alone"},
      {"a%zz", "a%zz", "percent sign before non-hex"},
      {"a%41", "a%41", "percent before hex that is no escape"},
      {"a%2F", "a%2F", "never an escaped slash"},
      {"a%E4", "a%25E4", "percent before an escape-like pair"},
      {"%25", "%2525", "percent before 25"},
      {"a%e4", "a%e4", "lower-case hex is no escape"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(Cp437NameFromHost(r.host), r.cp437);
    EXPECT_EQ(HostNameFromCp437(r.cp437), r.host);
  }
}

TEST(NameRule, Cp437NamesKeepTheirForm) {
  std::string all;
  for (int c = 1; c < 256; ++c) {
    if (c != '/') all.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(Cp437NameFromHost(HostNameFromCp437(all)), all);
  // Separators and NUL never reach the host as such.
  EXPECT_EQ(HostNameFromCp437("a/b"), "a%2Fb");
  EXPECT_EQ(HostNameFromCp437(std::string("a\0b", 3)), "a%00b");
  // Text that looks like an escape of a plain character stays text.
  EXPECT_EQ(HostNameFromCp437("%2E%2E"), "%2E%2E");
}

// Any host name (bytes other than "/" and NUL) comes back byte for byte.
TEST(NameRule, RandomHostNamesRoundTrip) {
  std::mt19937 rng(437);
  const std::string pieces[] = {"%",         "%E4",  "%25",      "A",  "z",    "0",   "9",
                                "\xC3\xA4",  "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                "\xC3",      "\x80", "\xFF",     "\x01", "\x7F", ".",   " "};
  for (int round = 0; round < 3000; ++round) {
    std::string host;
    int n = static_cast<int>(rng() % 8) + 1;
    for (int i = 0; i < n; ++i) {
      if (rng() % 3 == 0) {
        char b = static_cast<char>(rng() % 255 + 1);
        if (b != '/') host.push_back(b);
      } else {
        host += pieces[rng() % std::size(pieces)];
      }
    }
    std::string cp437 = Cp437NameFromHost(host);
    ASSERT_EQ(HostNameFromCp437(cp437), host) << "round " << round;
    ASSERT_EQ(Cp437NameFromHost(HostNameFromCp437(cp437)), cp437) << "round " << round;
  }
}

TEST(NameRule, HostPathsInCp437) {
  EXPECT_EQ(Cp437PathFromHost("/usr/M\xC3\xBCll/caf\xE9"), "/usr/M\x81ll/caf%E9");
  EXPECT_EQ(Cp437PathFromHost("rel/x/"), "rel/x/");
}

TEST(FoldNameChar, LettersAndUmlauts) {
  EXPECT_EQ(FoldNameChar('a'), 'A');
  EXPECT_EQ(FoldNameChar('Z'), 'Z');
  EXPECT_EQ(FoldNameChar('1'), '1');
  EXPECT_EQ(FoldNameChar('\x84'), '\x8E');
  EXPECT_EQ(FoldNameChar('\x94'), '\x99');
  EXPECT_EQ(FoldNameChar('\x81'), '\x9A');
  EXPECT_EQ(FoldNameChar('\xE1'), '\xE1') << "sharp s has no capital";
  EXPECT_TRUE(NamesEqualNoCase("f\x81r.txt", "F\x9AR.TXT"));
  EXPECT_FALSE(NamesEqualNoCase("abc", "abcd"));
}

TEST(WildcardMatch, DosRules) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
    const char* note;
  } rows[] = {
      {"*.*", "ALLE.001", true, "everything"},
      {"*.*", "README", true, "everything, also without dot"},
      {"*.*", ".", true, "dot entry"},
      {"*.*", "..", true, "dot-dot entry"},
      {"*", "README", true, "star: name without extension"},
      {"*", "ALLE.001", false, "star alone has an empty extension"},
      {"?", "A", true, "one character"},
      {"?", "AB", false, "two characters"},
      {"?", "A.TXT", false, "question mark has an empty extension"},
      {"A?", "A", true, "question mark matches the end"},
      {"A*.TXT", "ABC.TXT", true, "prefix"},
      {"A*.TXT", "A.TXT", true, "star matches nothing"},
      {"A*.TXT", "BA.TXT", false, "wrong first letter"},
      {"A*.TXT", "ABC.TXZ", false, "wrong extension"},
      {"A*X.TXT", "ABC.TXT", true, "after a star the name part is ignored"},
      {"*.T?T", "X.TXT", true, "question mark in extension"},
      {"*.T?T", "X.TT", false, "question mark in the middle needs a character"},
      {"*.TX?", "X.TX", true, "question mark at the extension's end"},
      {"*.T?T", "X.TEXT", false, "extension too long"},
      {"*.TXT", "notes.txt", true, "case-insensitive"},
      {"m\x81ll.*", "M\x9ALL.TXT", true, "umlauts folded"},
      {"*.TXT", "a.b.txt", true, "last dot separates a long host name"},
      {"A.B.*", "a.b.c", true, "pattern with several dots"},
      {"*.GZ", "x.tar.gz", true, "long host name"},
      {"*.TAR", "x.tar.gz", false, "only the last extension"},
      {"LONGNAME*.TXT", "longnamefile.txt", true, "longer than eight"},
      {"????????.TXT", "longnamefile.txt", false, "question marks count characters"},
      {"README.", "README", true, "trailing dot: empty extension"},
      {"*.", "README", true, "star dot"},
      {"*.", "A.B", false, "star dot needs an empty extension"},
      {"ALLE.001", "alle.001", true, "no wildcards"},
      {"ALLE.001", "alle.0011", false, "no wildcards, longer"},
      {"", "A", false, "empty pattern"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.note) + ": " + r.pattern + " / " + r.name);
    EXPECT_EQ(WildcardMatch(r.pattern, r.name), r.match);
  }
  EXPECT_TRUE(HasWildcards("A*.TXT"));
  EXPECT_TRUE(HasWildcards("A?"));
  EXPECT_FALSE(HasWildcards("ALLE.001"));
}

TEST(SafeFileName, ReducesOutsideInput) {
  struct Row {
    std::string in;
    size_t max;
    std::string out;
    const char* note;
  } rows[] = {
      {"ALLE", 8, "ALLE", "plain name"},
      {"..\\..\\ETC", 255, "ETC", "parent steps and backslashes"},
      {"../../etc/passwd", 255, "etcpasswd", "slashes"},
      {"C:\\X", 255, "CX", "drive"},
      {"..", 255, "", "dot-dot alone"},
      {".", 255, "", "dot alone"},
      {".hidden", 255, "hidden", "no hidden names"},
      {"A\x1B[2JB\x7F", 255, "A[2JB", "control characters"},
      {std::string("A\0B", 3), 255, "AB", "NUL"},
      {"*.?", 255, "", "wildcards"},
      {"WW.", 255, "WW", "trailing dot"},
      {"LONGBOARDNAME", 8, "LONGBOAR", "cut"},
      {"ABCDEFG.", 8, "ABCDEFG", "cut, then trailing dot"},
      {"  X  ", 255, "X", "blanks at both ends"},
      {"F\x81R", 8, "F\x81R", "umlaut kept"},
      {"a<b>|c", 255, "a<b>|c", "harmless characters kept"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(SafeFileName(r.in, r.max), r.out);
  }
}

}  // namespace
}  // namespace velk
