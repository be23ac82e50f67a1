// Tests of the pattern scanner: the worked cases of the pattern language,
// its odd corners (sets, widths, unknown conversions, the call macro),
// malformed patterns, and the literal-prefix pre-check.
#include "text/scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velk {
namespace {

struct ScanCase {
  std::string text;
  std::string pattern;
  std::string expected;  // "" = no match, "ok" = match without capture
  const char* note;
};

void RunScanTable(const std::vector<ScanCase>& cases, std::string_view call_macro = {}) {
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\" pattern \"" + c.pattern + "\": " + c.note);
    EXPECT_EQ(ScanPattern(c.text, c.pattern, call_macro).str(), c.expected);
    // The view form: the same result, pointing into the text (or "ok").
    std::string_view v = ScanPatternView(c.text, c.pattern, call_macro);
    EXPECT_EQ(std::string(v), c.expected);
    if (!v.empty() && v != kScanOk) {
      EXPECT_GE(v.data(), c.text.data());
      EXPECT_LE(v.data() + v.size(), c.text.data() + c.text.size());
    }
  }
}

const std::string kFm = "fm QQ1ABC to QQ9XYZ ctl I00^";

TEST(ScanPattern, WorkedExamples) {
  RunScanTable({
      {kFm, "fm %s to %s ctl %3s", "I00", "width 3 cuts the last token"},
      {kFm, "fm %s", "QQ1ABC", "first token"},
      {kFm, "fm %s to %s", "QQ9XYZ", "last conversion wins"},
      {"HEADER NORDBBS BBS", "%s %[^~]", "NORDBBS BBS", "negated empty set takes the rest"},
      {"HEADER", "%s %[^~]", "", "the literal blank finds no text"},
      {"ERRORFOREGROUND = LIGHTRED", "%s%s%s", "LIGHTRED", "tokens skip blanks"},
      {"ERRORFOREGROUND LIGHTRED", "%s%s%s", "ok", "the third token is empty"},
      {"/MYCALLQQ1ABC", "/MYCALL%3[^ .]", "QQ1", "set with width"},
      {"/MYCALLQQ1ABC", "/MYCALL~~~%[A-Z]", "ABC", "skips, then a range"},
      {"/MYCALLAB", "/MYCALL%3[^ .]", "AB", "the set stops at the end of the text"},
      {"QQ1ABC.TXT", "%3[^ .]", "QQ1", "set at the start"},
      {"QQ1ABC.TXT", "~~~%[A-Z]", "ABC", "skips at the start"},
      {"Msg 1234", "Msg %d", "1234", "number"},
      {"12.34", "%d%d", "34", "the character after a number is consumed"},
      {"12.34", "%d.%d", "", "the '.' was consumed by the first number"},
      {"From: ", "From: %s", "ok", "token just after the end of the text"},
      {"abc", "abd", "", "literal differs"},
      {"ab", "abc", "", "text too short"},
      {"abcdef", "abc", "ok", "text after the pattern is ignored"},
      {"", "~", "ok", "single ~ on an empty text"},
      {"x", "~", "", "single ~ on a non-empty text"},
      {"abcd", "~~b", "", "the literal b meets c"},
      {"anything", "", "ok", "empty pattern"},
      {"", "", "ok", "empty pattern, empty text"},
  });
}

TEST(ScanPattern, EdgeCases) {
  RunScanTable({
      {"", "~~", "ok", "~~ matches every text"},
      {"abc", "~~", "ok", "~~ matches every text"},
      {"ab", "ab%s", "ok", "%s just after the last character"},
      {"ab", "ab~%s", "", "%s beyond the position after the text"},
      {"ab cdefgh", "%5s", "ab cd", "more than 5 left: exactly 5, blank included"},
      {"ab cd", "%5s", "ab", "at most 5 left: the token ends at the blank"},
      {"abc ", "%s", "abc", "token without the trailing blank"},
      {"123", "%d", "123", "digits"},
      {"  abc", "%d", "", "no digit after the blanks"},
      {"", "%d", "", "no digit in an empty text"},
      {kFm, "fm %x to %X", "QQ9XYZ", "%x is %s"},
      {kFm, "fm %S", "QQ1ABC", "%S is %s"},
      {"abc", "ABC", "", "literals are case-sensitive"},
      {"ab cdefgh", "%0s", "ab", "%0s has no width"},
      {"abcdefgh", "%03s", "abc", "%03s has width 3"},
      {"deabc", "%[abc~de]", "de", "~ drops the members before it"},
      {"abc", "%[abc~de]", "", "a, b, c are no members"},
      {"ab]x", "%[^]x]", "ab", "] right after [^ is a member"},
      {"]", "%[^]x]", "", "] is excluded"},
  });
}

TEST(ScanPattern, SetsAndRanges) {
  RunScanTable({
      {"ABCd", "%[A-Z]", "ABC", "range by character code"},
      {"]x]y", "%[]x]", "]x]", "] right after [ is a member"},
      {"az\xFF" "b", "%[a-]", "az\xFF" "b", "a- runs to code 255"},
      {"Za", "%[a-]", "", "Z lies below a"},
      {"z", "%[z-a]", "", "z-a contains nothing"},
      {"abc", "%2[a-z]", "ab", "width limits the run"},
      {"x", "x%[a]", "", "a set that takes nothing fails"},
      {"", "%[^~]", "", "nothing to take from an empty text"},
      {"a", "~~%[^~]", "", "past the end nothing is taken"},
      {"^^ax", "%[x^]", "^^a", "^ anywhere negates; ^ itself is no member"},
      {"~~~a", "%[~]", "", "~ is never a member"},
      {"-a-b", "%[-ab]", "-a-b", "a leading - is a member"},
      {"c", "%[]-d]", "c", "] can start a range"},
      {"\x84\x94\x81", "%[\x80-\xFF]", "\x84\x94\x81", "CP437 umlauts by code"},
  });
}

TEST(ScanPattern, TokensAndNumbers) {
  RunScanTable({
      {"   abcdef", "%3s", "abc", "width counted after the blanks"},
      {"   ", "%s", "ok", "a blank in the last place is not skipped"},
      {"a", "%s%s", "ok", "second token at the end of the text"},
      {"", "%s", "ok", "token of an empty text"},
      {"  42x", "%d", "42", "blanks before a number"},
      {"1234", "%1d", "1234", "%d uses no width"},
      {"12XX", "%dX", "12", "a literal after the skipped character"},
      {"12X", "%dX", "", "the skipped X leaves the literal nothing"},
      {"12", "%%d", "12", "an unknown conversion '%' leaves %d"},
      {"q", "%q", "ok", "unknown conversion acts as literal"},
      {"q", "%5q", "ok", "unknown conversion with width"},
      {"x", "%q", "", "unknown conversion's literal differs"},
      {"\x84rger", "\x84r%s", "ger", "CP437 literal"},
  });
}

// A pattern that ends inside a conversion drops that conversion: the result
// is what the pattern before it gave.  A failure before it still fails.
TEST(ScanPattern, MalformedPatternsKeepTheResultSoFar) {
  RunScanTable({
      {"abcd", "abc%", "ok", "ends right after %"},
      {"abcd", "abc%12", "ok", "ends after % and digits"},
      {"ab cd", "%s %5", "ab", "result of the token before"},
      {"xy", "%s%[abc", "xy", "set without ]"},
      {"a", "%[a-", "ok", "ends inside a range"},
      {"x", "%[", "ok", "ends right after ["},
      {"]", "%[]", "ok", "the ] right after [ does not close"},
      {"]", "%[^]", "ok", "the ] right after [^ does not close"},
      {"y", "x%[", "", "the literal before already failed"},
      {"ab", "%s%", "ab", "a single % after a token"},
  });
}

// A width above 32767 is taken as 32767, which has no effect on a text.
TEST(ScanPattern, HugeWidthsHaveNoEffect) {
  RunScanTable({
      {"ab cdefgh", "%99999s", "ab", "like no width"},
      {"abc", "%40000[a-z]", "abc", "a 16-bit wrap would take nothing"},
      {"abc", "%99999999999999999999[a-z]", "abc", "many digits"},
      {"abcdef", "%0000000003s", "abc", "leading zeros"},
  });
}

TEST(ScanPattern, OnlyFirst255CharactersCount) {
  std::string long_text(300, 'a');
  EXPECT_EQ(ScanPattern(long_text, "%[a]").size(), 255u);
  std::string long_pattern = std::string(255, 'a') + "b";
  EXPECT_EQ(ScanPattern(std::string(255, 'a') + "c", long_pattern).str(), "ok");
}

TEST(ScanPattern, CallMacro) {
  RunScanTable(
      {
          {"To: qq1abc", "To: %m", "ok", "%m is the lower-case call"},
          {"To: QQ1ABC", "To: %m", "", "%m does not match upper case"},
          {"To: QQ1ABC", "To: %M", "ok", "%M is the upper-case call"},
          {"qq1abc m", "%m %m", "ok", "the second %m is a literal m"},
          {"qq1abc x", "%m %m", "", "the second %m needs an m"},
          {"M-qq1abc", "%M-%m", "ok", "%m goes first; %M stays a literal M"},
          {"(12) DL de QQ1ABC>", "(%d %s de %M>", "DL", "prompt with the call"},
          {"(12) DL de QQ1ABC>", "(%d) %s de %M>", "", "the ')' went with the number"},
      },
      "QQ1ABC");
  RunScanTable({{"To: x", "To: %Mx", "ok", "an empty call makes %M disappear"}}, "");
}

TEST(ExpandCallMacro, ReplacesTheFirstOnly) {
  struct Case {
    std::string pattern, macro, expected;
  };
  std::vector<Case> cases = {
      {"To: %m", "QQ1ABC", "To: qq1abc"},
      {"%M %M", "qq1abc", "QQ1ABC %M"},
      {"%M %m", "QQ1ABC", "%M qq1abc"},
      {"no macro", "QQ1ABC", "no macro"},
      {"a%Mb", "", "ab"},
      {"%m", "\x8E" "X", "\x8E" "x"},  // only A..Z change case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(ExpandCallMacro(c.pattern, c.macro).str(), c.expected);
  }
  std::string p = std::string(250, 'p') + "%m";
  PString cut = ExpandCallMacro(p, "QQ1ABCDEFG");
  EXPECT_EQ(cut.str(), std::string(250, 'p') + "qq1ab");
}

TEST(Scanner, HoldsTheCallMacro) {
  Scanner s;
  EXPECT_EQ(s.Scan("To: ", "To: %M").str(), "ok");
  s.SetCallMacro("qq1abc");
  EXPECT_EQ(s.CallMacro.str(), "qq1abc");
  EXPECT_EQ(s.Scan("To: QQ1ABC", "To: %M").str(), "ok");
  EXPECT_EQ(s.Scan("To: QQ1ABX", "To: %M").str(), "");
  EXPECT_EQ(s.ScanView("To: QQ1ABC x", "To: %M %s"), "x");
  EXPECT_EQ(s.Expand("%M").str(), "QQ1ABC");
  EXPECT_EQ(s.Prefix("To: %M %s").str(), "To: QQ1ABC ");
}

TEST(PosFrom, Positions) {
  struct Case {
    std::string needle, text;
    int start, expected;
  };
  std::vector<Case> cases = {
      {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 4, 4},  {"b", "abcb", 5, 0},
      {"x", "abc", 1, 0},  {"b", "abcb", 0, 2}, {"b", "abcb", -7, 2}, {"", "abc", 1, 0},
      {"bc", "abc", 2, 2}, {"c", "abc", 3, 3},  {"c", "abc", 4, 0},   {"abcd", "abc", 1, 0},
      {" ", "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needle + " in " + c.text + " from " + std::to_string(c.start));
    EXPECT_EQ(PosFrom(c.needle, c.text, c.start), c.expected);
  }
}

TEST(LiteralPrefix, LeadingLiterals) {
  struct Case {
    std::string pattern, macro, expected;
  };
  std::vector<Case> cases = {
      {"From: %s", "", "From: "},
      {"%s > %s %s %s %d Zeilen", "", ""},
      {"~~x", "", ""},
      {"abc", "", "abc"},
      {"", "", ""},
      {"(%d) %s de %M>", "QQ1ABC", "("},
      {"To: %m", "QQ1ABC", "To: qq1abc"},
      {"ab%mcd~", "X~Y", "abx"},  // the call's own "~" ends the literals
      {"%M", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(LiteralPrefix(c.pattern, c.macro).str(), c.expected);
  }
}

// Every text that matches starts with the pattern's literal prefix: random
// patterns and texts over a small alphabet that hits every element.
TEST(LiteralPrefix, NoMatchWithoutThePrefix) {
  std::mt19937 rng(12345);
  const std::string pat_alpha = "ab %~[]^-dDsSxXmM0123q";
  const std::string text_alpha = "ab 01\xFF";
  auto random_from = [&](const std::string& alpha, int max_len) {
    std::string s(std::uniform_int_distribution<int>(0, max_len)(rng), ' ');
    for (char& c : s) c = alpha[std::uniform_int_distribution<size_t>(0, alpha.size() - 1)(rng)];
    return s;
  };
  int matched_with_prefix = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string pattern = random_from(pat_alpha, 10);
    std::string macro = random_from("ab~%", 3);
    PString prefix = LiteralPrefix(pattern, macro);
    for (int t = 0; t < 8; ++t) {
      std::string text = random_from(text_alpha, 8);
      if (t % 2 == 0) text = prefix.str() + text;  // often give it the prefix
      PString r = ScanPattern(text, pattern, macro);
      if (!r.empty()) {
        ASSERT_TRUE(std::string_view(text).starts_with(prefix.view()))
            << "pattern \"" << pattern << "\" macro \"" << macro << "\" text \"" << text << "\"";
        if (!prefix.empty()) ++matched_with_prefix;
      }
    }
  }
  EXPECT_GT(matched_with_prefix, 1000);  // the property was really exercised
}

// ---- looking into patterns ---------------------------------------------------

std::string Describe(std::string_view pattern, const PatternElement& e) {
  static const char* kNames[] = {"lit", "skip", "tok", "dig", "set", "macro", "unknown", "unfinished"};
  std::string d = std::string(kNames[static_cast<int>(e.kind)]) + ":" +
                  std::string(pattern.substr(e.begin, e.end - e.begin));
  if (e.width != 0) d += "/" + std::to_string(e.width);
  return d;
}

TEST(PatternElements, AsTheScannerReadsThem) {
  struct Row {
    std::string pattern;
    bool macro;
    std::vector<std::string> expected;
  } rows[] = {
      {"%s > %s Zeilen", true, {"tok:%s", "lit: > ", "tok:%s", "lit: Zeilen"}},
      {"~~%5[^ .]x", true, {"skip:~", "skip:~", "set:%5[^ .]/5", "lit:x"}},
      {"%M de %[^>]>", true, {"macro:%M", "lit: de ", "set:%[^>]", "lit:>"}},
      {"%M de", false, {"unknown:%", "lit:M de"}},
      {"%m %M", true, {"macro:%m", "lit: ", "unknown:%", "lit:M"}},  // only the first is replaced
      {"%d%12q", true, {"dig:%d", "unknown:%12/12", "lit:q"}},
      {"%X%S%D", true, {"tok:%X", "tok:%S", "dig:%D"}},
      {"abc%", true, {"lit:abc", "unfinished:%"}},
      {"abc%07", true, {"lit:abc", "unfinished:%07/7"}},
      {"a%[xy", true, {"lit:a", "unfinished:%[xy"}},
      {"a%[x-", true, {"lit:a", "unfinished:%[x-"}},
      {"", true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    std::vector<std::string> got;
    for (const PatternElement& e : PatternElements(r.pattern, r.macro)) got.push_back(Describe(r.pattern, e));
    EXPECT_EQ(got, r.expected);
  }
  // What a set takes, its negation applied.
  const std::vector<PatternElement> e = PatternElements("%[]x]%[^a-c]%[~]");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].takes.count(), 2u);
  EXPECT_TRUE(e[0].takes[']'] && e[0].takes['x']);
  EXPECT_EQ(e[1].takes.count(), 253u);
  EXPECT_FALSE(e[1].takes['b']);
  EXPECT_TRUE(e[2].takes.none());
}

// The elements cover the pattern, in order and without gaps, whatever it
// holds (random patterns from the language's own characters).
TEST(PatternElements, CoverEveryPattern) {
  std::mt19937 rng(4711);
  const std::string alpha = "ab %~[]^-dDsSxXmM0123q";
  for (int round = 0; round < 20000; ++round) {
    std::string p(std::uniform_int_distribution<int>(0, 12)(rng), ' ');
    for (char& c : p) c = alpha[std::uniform_int_distribution<size_t>(0, alpha.size() - 1)(rng)];
    size_t at = 0;
    for (const PatternElement& e : PatternElements(p)) {
      ASSERT_EQ(e.begin, at) << p;
      ASSERT_GT(e.end, e.begin) << p;
      at = e.end;
    }
    ASSERT_EQ(at, p.size()) << p;
  }
}

TEST(TraceScan, WhereTheMatchFails) {
  struct Row {
    std::string text;
    std::string pattern;
    std::string macro;
    std::string result;
    size_t failed_at;  // for no match
  } rows[] = {
      {"QQ2XYZ > ALLE 12.03.94", "%s > %s %s %s Zeilen", "", "", 10},  // the blank after the date
      {"QQ2XYZ < ALLE", "%s > %s", "", "", 3},                          // the ">" of " > "
      {"QQ1ABC de QQ0BOX", "%M de %[^>]>", "QQ1ABC", "", 15},           // in the expanded pattern
      {"QQ1ABC de QQ0BOX>", "%M de %[^>]>", "QQ1ABC", "QQ0BOX", 0},
      {"x", "~", "", "", 0},
      {"abc", "a%d", "", "", 1},
      {"Msg #5 in", "Msg #%s in %s von", "", "", 10},  // the blank after "in": the text ends
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text + " / " + r.pattern);
    const ScanTrace t = TraceScan(r.text, r.pattern, r.macro);
    EXPECT_EQ(t.result.str(), ScanPattern(r.text, r.pattern, r.macro).str());
    EXPECT_EQ(t.result.str(), r.result);
    EXPECT_EQ(t.pattern, ExpandCallMacro(r.pattern, r.macro));
    if (r.result.empty()) {
      EXPECT_EQ(t.failed_at, r.failed_at);
    }
  }
}

}  // namespace
}  // namespace velk
