// Tests of the pattern index: the literal runs it reads out of patterns,
// the candidates it gives for lines against a small header table, and a
// randomized cross-check that it never leaves out a pattern the scanner
// matches.
#include "text/pattern_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/line_reader.h"
#include "text/line_window.h"
#include "text/scanner.h"

namespace velk {
namespace {

struct RunsCase {
  std::string pattern;
  std::vector<std::string> runs;
  bool anchored;
  const char* note;
};

TEST(PatternLiteralRuns, Table) {
  const std::vector<RunsCase> cases = {
      {"From: %s", {"From: "}, true, "a leading literal"},
      {"%s > %s %s Zeilen", {" > ", " ", " Zeilen"}, false, "led by a conversion"},
      {"Msg #%s in %s", {"Msg #", " in "}, true, "leading and inner runs"},
      {"ab%qcd", {"abqcd"}, true, "an unknown conversion moves nothing"},
      {"%5qrs", {"qrs"}, true, "nor with a width"},
      {"%%s x", {" x"}, false, "%% is an unknown conversion, then %s"},
      {"~abc", {"abc"}, false, "a skip moves"},
      {"a~b", {"a", "b"}, true, "a skip splits"},
      {"%d.%d", {"."}, false, "numbers"},
      {"x%[a-z]y", {"x", "y"}, true, "a set"},
      {"abc%", {"abc"}, true, "an unfinished conversion is dropped"},
      {"ab%[xy", {"ab"}, true, "an unclosed set is dropped"},
      {"%s%[^~]", {}, false, "no literal at all"},
      {"", {}, false, "the empty pattern"},
      {std::string(254, 'x') + "%sLATE", {std::string(254, 'x')}, true, "past 255 characters nothing counts"},
  };
  for (const RunsCase& c : cases) {
    SCOPED_TRACE(c.pattern + ": " + c.note);
    const LiteralRuns r = PatternLiteralRuns(c.pattern);
    EXPECT_EQ(r.runs, c.runs);
    if (!c.runs.empty()) {
      EXPECT_EQ(r.anchored, c.anchored);
    }
  }
}

struct HoldsCase {
  std::string pattern;
  std::string text;
  bool holds;
  const char* note;
};

TEST(HoldsRuns, InOrderWithoutOverlap) {
  const std::vector<HoldsCase> cases = {
      {"%s > %s Zeilen", "QQ1ABC > DX 12 Zeilen", true, "both runs"},
      {"%s > %s Zeilen", "QQ1ABC Zeilen > DX", false, "out of order"},
      {"%s abab%sab", "x abab y", false, "the second run may not reuse the first's characters"},
      {"%s abab%sab", "x ababab", true, "after it they may follow at once"},
      {"From: %s", "X From: a", false, "a leading run must begin the text"},
      {"%s" + std::string("LATE"), std::string(252, 'x') + "LATE", false, "the text counts to 255 only"},
      {"%s" + std::string("LATE"), std::string(251, 'x') + "LATE", true, "the last four of 255"},
  };
  for (const HoldsCase& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + c.text + ": " + c.note);
    EXPECT_EQ(HoldsRuns(PatternLiteralRuns(c.pattern), c.text), c.holds);
    // Holding the runs is necessary: where they are missing, no match.
    if (!c.holds) {
      EXPECT_TRUE(ScanPatternView(c.text, c.pattern).empty());
    }
  }
}

// A header table as mailboxes print them: literal beginnings, patterns led
// by conversions, one without any literal.
const std::vector<std::string> kTable = {
    "From: %s",                  // 0
    "%s > %s %s %s %s Zeilen",   // 1
    "Msg #%s in %s von %s",      // 2
    "%s de %s BBS",              // 3
    "%s%[^~]",                   // 4: every line
    "F%s",                       // 5: one leading character
    "%d:%d",                     // 6: one inner character
    "%s Zeilen %s",              // 7: shares its key with 1
};

PatternIndex TableIndex() {
  PatternIndex index;
  for (const std::string& p : kTable) index.Add(p);
  return index;
}

struct CandidateCase {
  std::string text;
  std::vector<uint32_t> candidates;
  const char* note;
};

TEST(PatternIndex, CandidatesOfATable) {
  PatternIndex index = TableIndex();
  ASSERT_EQ(index.size(), kTable.size());
  const std::vector<CandidateCase> cases = {
      {"From: QQ1ABC", {0, 4, 5, 6}, "the leading pair, the leading character, the colon"},
      {"Fro", {4, 5}, "the leading pair without the rest of the run"},
      {"QQ1ABC > DX 12.03.94 18:10 40 Zeilen", {1, 4, 6}, "an inner key and a colon; 7 needs a blank after Zeilen"},
      {"Zeilen > QQ1ABC", {4}, "the runs out of order"},
      {"QQ1ABC Zeilen da", {4, 7}, "one inner run only"},
      {"QQ0PBX> Msg #17 in DX von QQ1ABC am 05-Mar", {4}, "Msg # not at the start"},
      {"Msg #17 in DX von QQ1ABC", {2, 4}, "at the start"},
      {"QQ1ABC de QQ0BOX BBS", {3, 4}, "BB found, and the run before it"},
      {"BBS de QQ0BOX", {4}, "BB found, the runs in the wrong order"},
      {"", {4}, "the empty line: only the pattern without a literal"},
      {"Rundspruch Relais Treffen", {4}, "a body line"},
  };
  std::vector<uint32_t> got;
  for (const CandidateCase& c : cases) {
    SCOPED_TRACE(c.text + ": " + c.note);
    index.Candidates(c.text, got);
    EXPECT_EQ(got, c.candidates);
    for (uint32_t k = 0; k < kTable.size(); ++k) {
      const bool matches = !ScanPatternView(c.text, kTable[k]).empty();
      if (matches) {
        EXPECT_TRUE(std::find(got.begin(), got.end(), k) != got.end()) << "pattern " << k;
      }
    }
  }
}

TEST(PatternIndex, AKeyTwiceInALineGivesThePatternOnce) {
  PatternIndex index;
  index.Add("%s BB");
  index.Add("%s:");
  std::vector<uint32_t> got;
  index.Candidates("a BB BB BB: : :", got);
  EXPECT_EQ(got, (std::vector<uint32_t>{0, 1}));
  index.Candidates("BB", got);  // the out vector is cleared
  EXPECT_TRUE(got.empty());
}

TEST(PatternIndex, PatternsAddedAfterALookupAreFound) {
  PatternIndex index;
  index.Add("%s Zeilen");
  std::vector<uint32_t> got;
  index.Candidates("x Zeilen", got);
  EXPECT_EQ(got, (std::vector<uint32_t>{0}));
  index.Add("%s Zeilen");
  index.Add("Zx%s");
  index.Candidates("x Zeilen", got);
  EXPECT_EQ(got, (std::vector<uint32_t>{0, 1}));
  index.Candidates("Zx Zeilen", got);
  EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2}));
}

// Q patterns on lines of their own: each is looked up on its line, and the
// numbers come back in the order the patterns were added.
TEST(WindowPatternIndex, EachPatternOnItsLineInTheOrderAdded) {
  WindowPatternIndex index;
  index.Add(1, "To: %s");            // 0
  index.Add(0, "%s > %s Zeilen");    // 1
  index.Add(1, "%s Subject");        // 2
  index.Add(12, "%s");               // 3: outside the window, on the empty line
  index.Add(0, "From: %s");          // 4
  ASSERT_EQ(index.size(), 5u);
  const std::string capture = "From: QQ1ABC\r\nTo: DX Subject\r\nQQ1ABC > DX 40 Zeilen\r\n";
  MemorySource source(capture);
  LineReader reader(source);
  LineWindow window(reader);
  const std::vector<std::vector<uint32_t>> steps = {
      {0, 2, 3, 4},  // line 0 From:, line 1 To: ... Subject
      {3},           // line 0 To: ..., line 1 the Zeilen line
      {1, 3},        // line 0 the Zeilen line
      {3},           // the empty line after the capture
  };
  for (size_t step = 0; step < steps.size(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_TRUE(window.Next());
    EXPECT_EQ(index.Candidates(window), steps[step]);
  }
}

// A table with more inner keys than the few searched for one by one, some
// shorter than the four characters the byte shuffle looks at: each key is
// found at every place of texts of every length up to 70, at both ends
// and across the 16-place blocks, and nowhere else.
TEST(PatternIndex, InnerKeysAtEveryPlaceOfEveryLength) {
  const std::vector<std::string> keys = {"Zeilen", "BayBox", "Q!", "xyz", "\xe4\xf6\xfc\xdf", "FBB Tr"};
  for (bool shuffle : {true, false}) {
    PatternIndex index;
    index.AllowShuffleSearch(shuffle);
    for (const std::string& key : keys) index.Add("%s " + key);
    std::vector<uint32_t> got;
    for (size_t n = 0; n <= 70; ++n) {
      for (uint32_t k = 0; k < keys.size(); ++k) {
        const std::string piece = " " + keys[k];
        for (size_t at = 0; at + piece.size() <= n; ++at) {
          std::string text(n, '-');
          text.replace(at, piece.size(), piece);
          SCOPED_TRACE("shuffle " + std::to_string(shuffle) + ": \"" + text + "\"");
          index.Candidates(text, got);
          ASSERT_EQ(got, std::vector<uint32_t>{k});
          // One character of the key changed: no candidate.
          text[at + piece.size() - 1] = '-';
          index.Candidates(text, got);
          ASSERT_TRUE(got.empty());
        }
      }
    }
  }
}

// Patterns and texts over small alphabets, so that they match often: the
// candidates must hold every pattern the scanner matches, ascending and
// each once, and leave out most that it does not.
TEST(PatternIndex, NeverLeavesOutAMatchRandomized) {
  std::mt19937 rng(1994);
  auto pick = [&](std::string_view from) { return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)]; };
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const std::string_view pattern_chars = "ab :1\xe4%%%~sdxq[]^-";
  const std::string_view text_chars = "ab :1\xe4^-]";
  int matches = 0, candidates = 0, pairs = 0;
  for (int round = 0; round < 80; ++round) {
    // Tables of one pattern to 40, of patterns up to 8 or up to 16 long:
    // keys of one character, of two, of up to eight.
    std::vector<std::string> patterns;
    PatternIndex index;
    PatternIndex skipping;  // the same table without the byte shuffle
    skipping.AllowShuffleSearch(false);
    const int count = round % 2 == 0 ? 1 + below(4) : 40;
    const int longest = round % 4 < 2 ? 8 : 16;
    for (int k = 0; k < count; ++k) {
      // A third led by a token, as many mailbox headers are.
      std::string p = below(3) == 0 ? std::string(below(2) == 0 ? "%s" : "%x") : std::string();
      for (int n = below(longest + 1); n > 0; --n) p += pick(pattern_chars);
      patterns.push_back(p);
      index.Add(p);
      skipping.Add(p);
    }
    std::vector<uint32_t> got, skipped;
    for (int t = 0; t < 300; ++t) {
      std::string text;
      if (below(2) == 0) {
        for (int n = below(14); n > 0; --n) text += pick(text_chars);
      } else {
        // A pattern with its conversions and skips filled in at random.
        const std::string& p = patterns[static_cast<size_t>(below(count))];
        for (char c : p) {
          if (c == '%' || c == '~' || below(8) == 0) {
            for (int n = below(3); n > 0; --n) text += pick(text_chars);
          } else {
            text += c;
          }
        }
      }
      if (below(50) == 0) text = std::string(static_cast<size_t>(250 + below(10)), 'a') + text;
      if (below(8) == 0) text = std::string(static_cast<size_t>(below(40)), '-') + text;
      index.Candidates(text, got);
      skipping.Candidates(text, skipped);
      ASSERT_EQ(got, skipped) << "\"" << text << "\"";
      ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
      ASSERT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end());
      for (uint32_t k = 0; k < patterns.size(); ++k) {
        ++pairs;
        const bool in = std::find(got.begin(), got.end(), k) != got.end();
        candidates += in;
        if (ScanPatternView(text, patterns[k]).empty()) continue;
        ++matches;
        ASSERT_TRUE(in) << "pattern \"" << patterns[k] << "\" matches \"" << text << "\" but is no candidate";
      }
    }
  }
  // The table was not empty of matches, and the filter filters.
  EXPECT_GT(matches, pairs / 50);
  EXPECT_LT(candidates, pairs / 2);
}

}  // namespace
}  // namespace velk
