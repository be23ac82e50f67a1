// The pattern index: which of many patterns may match a text, found with
// work that does not grow with the number of patterns.
//
// A pattern matches only a text that holds each of its literal runs (the
// literal characters between two elements that move by an unknown amount:
// "~" and the conversions "%s", "%x", "%d", "%[...]"), in the order they
// stand in the pattern and without overlapping; a run before the first
// such element must begin the text.  A "%" that names no conversion moves
// nothing, so the literals on both sides of it form one run ("ab%qcd"
// needs "abqcd").
//
// The index keys each pattern by one piece of its runs: the first one or
// two characters of the run that begins the text, else the pair of
// characters (or, where every run is one character long, the character)
// the pattern's runs hold that ordinary text holds least.  A lookup reads
// the text's first two characters for the leading keys and, when some
// pattern has an inner key, walks the text once against a table of the
// inner keys' first characters and pairs (where there are only one or two
// inner keys, searches the text for the rarest character of each key's
// run instead).  Where there are more inner keys than that and the
// processor has a byte shuffle, the inner keys are found instead by a
// search that looks at 16 places of the text at once (see Print below).
// A pattern whose key is found is
// then checked against all of its runs, in order; one without any literal
// is always a candidate.  Nothing a pattern matches is ever left out: the
// candidates are a superset of the matching patterns.
//
// Patterns are taken as the scanner takes them: expanded already (the call
// macro put in), their first 255 characters; texts as their first 255.
//
// WindowPatternIndex does the same for patterns that are each tried on a
// line of the look-ahead window of their own (the Q line of a header
// definition): one index per window line in use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_window.h"

namespace velk {

/// The literal runs a text must hold for the pattern (expanded, as
/// ScanPattern sees it after the call macro) to match, in pattern order;
/// `anchored` when the first run must begin the text.
struct LiteralRuns {
  std::vector<std::string> runs;
  bool anchored = false;
};
LiteralRuns PatternLiteralRuns(std::string_view expanded_pattern);

/// True when text holds the runs as a match of their pattern needs them:
/// each one after the end of the one before, the first at the start when
/// anchored.  False proves that the pattern does not match the text.
bool HoldsRuns(const LiteralRuns& runs, std::string_view text);

class PatternIndex {
 public:
  /// Adds an expanded pattern; patterns are numbered from 0 in the order
  /// they are added.
  void Add(std::string_view expanded_pattern);
  size_t size() const { return patterns_.size(); }

  /// The numbers of the patterns that may match text, ascending, into
  /// `out` (cleared first).  Every pattern ScanPatternView matches against
  /// text is among them.
  void Candidates(std::string_view text, std::vector<uint32_t>& out);

  /// Whether the inner keys may be searched with the processor's byte
  /// shuffle where it has one (the default); tests turn it off to try the
  /// skip search on the same tables.
  void AllowShuffleSearch(bool allowed) {
    shuffle_allowed_ = allowed;
    prepared_ = false;
  }

 private:
  struct Entry {
    uint16_t key = 0;  // the character pair, first character high
    uint32_t pattern = 0;
    uint32_t run = 0;     // the run that holds the pair
    uint32_t offset = 0;  // where the pair stands in it
    uint64_t window = 0;  // inner keys: the key's characters, as Window reads them
  };
  static uint16_t Pair(unsigned char a, unsigned char b) { return static_cast<uint16_t>(a << 8 | b); }
  static bool ByKey(const Entry& a, const Entry& b);
  // Sorts the keys and makes the tables of the shuffle search or of the
  // skip search (after Add).
  void Prepare();
  void PrepareSkipSearch();
  // Marks the patterns of the entries of `list` (sorted) whose key is the
  // pair at position `at` of text and whose run stands around it there.
  void Hits(const std::vector<Entry>& list, std::string_view text, size_t at, std::vector<uint32_t>& out);
  // The window_ characters of text from `at` as one number, for comparing
  // a key at once.
  uint64_t Window(std::string_view text, size_t at) const;
  void Mark(uint32_t pattern, std::vector<uint32_t>& out);

  std::vector<LiteralRuns> patterns_;
  std::vector<uint32_t> always_;                       // no literal at all
  std::array<std::vector<uint32_t>, 256> lead_one_;    // a leading run of one character
  std::vector<Entry> lead_two_;                        // by the leading run's first two, sorted
  std::array<uint8_t, 256> lead_first_{};              // 1: some leading run begins with the character
  std::vector<uint64_t> lead_pairs_;                   // bit per pair: some leading run begins with it
  // An inner key: window_ characters of run `run` from `start`.
  struct InnerKey {
    uint32_t pattern = 0;
    uint32_t run = 0;
    uint32_t start = 0;
  };
  static constexpr size_t kKeyLength = 8;
  std::vector<InnerKey> inner_keys_;
  size_t window_ = kKeyLength;                         // the inner keys' length: up to 8, the shortest longest run
  std::vector<Entry> inner_two_;                       // by the pair that ends a key cut to window_, sorted
  std::vector<uint8_t> skip_;                          // by pair: how far the search may move on
  // Where there are few inner keys, each is looked for by the library's
  // search for its run's rarest character instead (`at`: where that
  // character stands in the run).
  struct RareKey {
    char c = 0;
    uint32_t pattern = 0;
    uint32_t run = 0;
    uint32_t at = 0;
  };
  static constexpr size_t kFewInnerKeys = 2;
  std::vector<RareKey> rare_keys_;
  // Where the processor can shuffle bytes (SSSE3) and there are more inner
  // keys than that, up to kMostPrints, the inner keys are found 16 places
  // of the text at a time instead of by the skip search, whose loads wait
  // on each other.  Each key has a print: up to kPrintLength characters of
  // its runs that ordinary text holds least.  The prints are put in eight
  // groups; for each character of a print, two tables by the low and the
  // high four bits of a character say which groups have a print that may
  // have it there.  A place where every character of some group's prints
  // may stand is then checked against that group's prints and their runs.
  struct Print {
    uint32_t bytes = 0;  // the print's characters, first lowest, 0 past its length
    uint32_t mask = 0;   // 0xff for each of them
    uint32_t pattern = 0;
    uint32_t run = 0;
    uint32_t offset = 0;  // where the print stands in the run
  };
  static constexpr size_t kPrintLength = 4;
  static constexpr size_t kPrintGroups = 8;
  static constexpr size_t kMostPrints = 128;
  // Fills the shuffle search's tables from inner_keys_; false where it is
  // not to be used.
  bool PreparePrints();
  // The places of the text (n characters, at least the shortest print)
  // where some group's prints may begin, each with its groups' bits above
  // the low eight, into `found`; returns how many.
  size_t ShufflePlaces(const unsigned char* text, size_t n, uint16_t* found) const;
  // Marks the patterns whose prints, and the runs around them, text holds.
  void ShuffleSearch(std::string_view text, std::vector<uint32_t>& out);
  bool shuffle_allowed_ = true;
  bool shuffle_ = false;                               // the shuffle search is used
  std::array<std::vector<Print>, kPrintGroups> print_groups_;
  size_t shortest_print_ = kPrintLength;
  alignas(16) std::array<std::array<uint8_t, 16>, kPrintLength> low_{};   // by the low four bits: group bits
  alignas(16) std::array<std::array<uint8_t, 16>, kPrintLength> high_{};  // by the high four bits
  std::array<std::vector<uint32_t>, 256> inner_one_;   // an inner key of one character
  std::array<uint8_t, 256> inner_first_{};             // 1: a key of one character
  std::string inner_firsts_;                           // those characters, each once
  bool prepared_ = true;
  // Which lookup last marked a pattern: each is added once per lookup.
  std::vector<uint32_t> stamp_;
  uint32_t lookup_ = 0;
};

class WindowPatternIndex {
 public:
  /// Adds an expanded pattern tried on window line `line`; numbered from
  /// 0 in the order added.
  void Add(int line, std::string_view expanded_pattern);
  size_t size() const { return count_; }

  /// The numbers of the patterns that may match their window line,
  /// ascending; valid until the next call.  Every pattern ScanPatternView
  /// matches against its line is among them.
  const std::vector<uint32_t>& Candidates(const LineWindow& window);
  /// The same over ten lines held in an array (line i at i; the empty line
  /// outside 0..9).
  const std::vector<uint32_t>& Candidates(const std::array<PString, kWindowLines>& lines);

 private:
  template <class LineAt>
  const std::vector<uint32_t>& Lookup(const LineAt& line_at);

  struct Group {
    int line = 0;
    PatternIndex index;
    std::vector<uint32_t> numbers;  // the group's patterns' numbers, ascending
  };
  std::vector<Group> groups_;
  size_t count_ = 0;
  std::vector<uint32_t> found_;
  std::vector<uint32_t> out_;
};

}  // namespace velk
