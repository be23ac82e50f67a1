// The pattern index; see pattern_index.h.
#include "text/pattern_index.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define VELK_SHUFFLE_SEARCH 1
#include <tmmintrin.h>
#endif

#include "platform/pstring.h"
#include "text/scanner.h"

namespace velk {

namespace {

std::string_view Cut(std::string_view s) { return s.substr(0, std::min(s.size(), PString::kCapacity)); }

// How often ordinary text (mailbox output: words, calls, numbers) holds a
// character, roughly: the key of a pattern is the piece its runs hold
// whose characters score least, so lines rarely hit it.
int Commonness(unsigned char c) {
  if (c == ' ') return 8;
  if (c >= 'a' && c <= 'z') return 4;
  if (c >= '0' && c <= '9') return 3;
  if (c >= 0x80 || c < 0x20) return 1;
  return 2;  // capitals and punctuation
}

}  // namespace

LiteralRuns PatternLiteralRuns(std::string_view expanded_pattern) {
  const std::string_view p = Cut(expanded_pattern);
  LiteralRuns out;
  std::string run;
  bool moved = false;         // an element that moves by an unknown amount came before
  bool run_anchored = false;  // the run being collected begins the text
  auto close = [&] {
    if (run.empty()) return;
    if (out.runs.empty()) out.anchored = run_anchored;
    out.runs.push_back(std::move(run));
    run.clear();
  };
  for (const PatternElement& e : PatternElements(p, /*macro=*/false)) {
    if (e.kind == PatternElement::Kind::kLiteral) {
      if (run.empty()) run_anchored = !moved;
      run.append(p.substr(e.begin, e.end - e.begin));
    } else if (e.kind == PatternElement::Kind::kUnknown) {
      // Moves nothing: the literal after it follows on at once.
    } else if (e.kind == PatternElement::Kind::kUnfinished) {
      break;  // the scanner drops it, and nothing follows it
    } else {
      close();
      moved = true;
    }
  }
  close();
  return out;
}

bool HoldsRuns(const LiteralRuns& runs, std::string_view text) {
  text = Cut(text);
  size_t at = 0;
  for (size_t i = 0; i < runs.runs.size(); ++i) {
    const std::string& run = runs.runs[i];
    if (i == 0 && runs.anchored) {
      if (!text.starts_with(run)) return false;
      at = run.size();
      continue;
    }
    // The first place is the best: it leaves the most text for the rest.
    const size_t found = text.find(run, at);
    if (found == std::string_view::npos) return false;
    at = found + run.size();
  }
  return true;
}

void PatternIndex::Add(std::string_view expanded_pattern) {
  const uint32_t number = static_cast<uint32_t>(patterns_.size());
  patterns_.push_back(PatternLiteralRuns(expanded_pattern));
  stamp_.push_back(0);
  const LiteralRuns& r = patterns_.back();
  if (r.runs.empty()) {
    always_.push_back(number);
    return;
  }
  if (r.anchored) {
    const std::string& lead = r.runs.front();
    const auto a = static_cast<unsigned char>(lead[0]);
    lead_first_[a] = 1;
    if (lead.size() == 1) {
      lead_one_[a].push_back(number);
    } else {
      const uint16_t pair = Pair(a, static_cast<unsigned char>(lead[1]));
      lead_two_.push_back({pair, number, 0, 0});
      if (lead_pairs_.empty()) lead_pairs_.assign(65536 / 64, 0);
      lead_pairs_[pair / 64] |= uint64_t{1} << (pair % 64);
      prepared_ = false;
    }
    return;
  }
  // A piece of a run of two characters or more (chosen in Sort, when the
  // shortest key is known); where every run is one character, the rarest
  // character.
  if (std::any_of(r.runs.begin(), r.runs.end(), [](const std::string& run) { return run.size() >= 2; })) {
    inner_keys_.push_back({number, 0, 0});
    prepared_ = false;
    return;
  }
  int best = 1 << 20;
  unsigned char one = 0;
  for (const std::string& run : r.runs) {
    const auto c = static_cast<unsigned char>(run[0]);
    if (Commonness(c) < best) {
      best = Commonness(c);
      one = c;
    }
  }
  inner_one_[one].push_back(number);
  if (inner_first_[one] == 0) {
    inner_first_[one] = 1;
    inner_firsts_.push_back(static_cast<char>(one));
  }
}

bool PatternIndex::ByKey(const Entry& a, const Entry& b) {
  return a.key < b.key || (a.key == b.key && a.pattern < b.pattern);
}

void PatternIndex::Prepare() {
  std::sort(lead_two_.begin(), lead_two_.end(), ByKey);
  inner_two_.clear();
  skip_.clear();
  rare_keys_.clear();
  shuffle_ = shuffle_allowed_ && inner_keys_.size() > kFewInnerKeys && PreparePrints();
  if (!shuffle_) PrepareSkipSearch();
  prepared_ = true;
}

void PatternIndex::PrepareSkipSearch() {
  // The inner keys, cut to the shortest of them, for the skip search: the
  // pair that ends a key says where it stands; every pair of a key says
  // how far the search may move on where the pair is the last two
  // characters looked at.
  window_ = kKeyLength;
  for (const InnerKey& k : inner_keys_) {
    size_t longest = 0;
    for (const std::string& run : patterns_[k.pattern].runs) longest = std::max(longest, run.size());
    window_ = std::min(window_, longest);
  }
  // Each key: the window_ characters of a run whose last pair (where the
  // search stops to look) and whose characters ordinary text holds least.
  for (InnerKey& k : inner_keys_) {
    int best = 1 << 20;
    const std::vector<std::string>& runs = patterns_[k.pattern].runs;
    for (size_t r = 0; r < runs.size(); ++r) {
      for (size_t at = 0; at + window_ <= runs[r].size(); ++at) {
        const std::string_view piece = std::string_view(runs[r]).substr(at, window_);
        int score = 0;
        for (char c : piece) score += Commonness(static_cast<unsigned char>(c));
        score += 4 * (Commonness(static_cast<unsigned char>(piece[window_ - 2])) +
                      Commonness(static_cast<unsigned char>(piece[window_ - 1])));
        if (score < best) {
          best = score;
          k.run = static_cast<uint32_t>(r);
          k.start = static_cast<uint32_t>(at);
        }
      }
    }
  }
  skip_.assign(inner_keys_.empty() ? 0 : 65536, static_cast<uint8_t>(window_ - 1));
  for (const InnerKey& k : inner_keys_) {
    const std::string& run = patterns_[k.pattern].runs[k.run];
    for (size_t j = 0; j + 1 < window_; ++j) {
      const uint16_t pair = Pair(static_cast<unsigned char>(run[k.start + j]), static_cast<unsigned char>(run[k.start + j + 1]));
      skip_[pair] = std::min<uint8_t>(skip_[pair], static_cast<uint8_t>(window_ - 2 - j));
      if (j + 2 == window_) {
        inner_two_.push_back({pair, k.pattern, k.run, static_cast<uint32_t>(k.start + j), Window(run, k.start)});
      }
    }
  }
  std::sort(inner_two_.begin(), inner_two_.end(), ByKey);
  if (inner_keys_.size() <= kFewInnerKeys) {
    for (const InnerKey& k : inner_keys_) {
      const std::string& run = patterns_[k.pattern].runs[k.run];
      RareKey rare{run[0], k.pattern, k.run, 0};
      for (size_t at = 1; at < run.size(); ++at) {
        if (Commonness(static_cast<unsigned char>(run[at])) < Commonness(static_cast<unsigned char>(rare.c))) {
          rare.c = run[at];
          rare.at = static_cast<uint32_t>(at);
        }
      }
      rare_keys_.push_back(rare);
    }
  }
}

namespace {

bool ProcessorShuffles() {
#if VELK_SHUFFLE_SEARCH
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  return shuffles;
#else
  return false;
#endif
}

}  // namespace

bool PatternIndex::PreparePrints() {
  if (!ProcessorShuffles() || inner_keys_.size() > kMostPrints) return false;
  // Each key's print: the piece of its runs, up to kPrintLength long, whose
  // characters ordinary text holds least.
  struct Piece {
    std::string chars;
    Print print;
  };
  std::vector<Piece> pieces;
  for (const InnerKey& k : inner_keys_) {
    const std::vector<std::string>& runs = patterns_[k.pattern].runs;
    size_t longest = 0;
    for (const std::string& run : runs) longest = std::max(longest, run.size());
    const size_t length = std::min(kPrintLength, longest);
    int best = 1 << 20;
    Piece piece;
    for (size_t r = 0; r < runs.size(); ++r) {
      for (size_t at = 0; at + length <= runs[r].size(); ++at) {
        int score = 0;
        for (size_t j = 0; j < length; ++j) score += Commonness(static_cast<unsigned char>(runs[r][at + j]));
        if (score < best) {
          best = score;
          piece.chars = runs[r].substr(at, length);
          piece.print.pattern = k.pattern;
          piece.print.run = static_cast<uint32_t>(r);
          piece.print.offset = static_cast<uint32_t>(at);
        }
      }
    }
    for (size_t j = 0; j < length; ++j) {
      piece.print.bytes |= uint32_t{static_cast<unsigned char>(piece.chars[j])} << (8 * j);
      piece.print.mask |= uint32_t{0xff} << (8 * j);
    }
    pieces.push_back(std::move(piece));
  }
  // Prints alike share a group, so that a group's tables admit few other
  // characters; the short ones, which admit any character past their end,
  // come together first.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return a.chars.size() != b.chars.size() ? a.chars.size() < b.chars.size() : a.chars < b.chars;
  });
  for (auto& group : print_groups_) group.clear();
  for (auto& table : low_) table.fill(0);
  for (auto& table : high_) table.fill(0);
  shortest_print_ = kPrintLength;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const size_t group = i * kPrintGroups / pieces.size();
    const auto bit = static_cast<uint8_t>(1u << group);
    const std::string& chars = pieces[i].chars;
    for (size_t j = 0; j < kPrintLength; ++j) {
      if (j < chars.size()) {
        const auto c = static_cast<unsigned char>(chars[j]);
        low_[j][c & 15] |= bit;
        high_[j][c >> 4] |= bit;
      } else {
        for (uint8_t& entry : low_[j]) entry |= bit;
        for (uint8_t& entry : high_[j]) entry |= bit;
      }
    }
    shortest_print_ = std::min(shortest_print_, chars.size());
    print_groups_[group].push_back(pieces[i].print);
  }
  return true;
}

#if VELK_SHUFFLE_SEARCH
namespace {

struct ShuffleTables {
  __m128i low[4];
  __m128i high[4];
};

// The groups whose prints may have the character at p + i (i up to 15) as
// their character j.
__attribute__((target("ssse3"), always_inline)) inline __m128i MayStand(const ShuffleTables& tables,
                                                                          const unsigned char* p, size_t j) {
  const __m128i nibble = _mm_set1_epi8(0x0f);
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
  return _mm_and_si128(_mm_shuffle_epi8(tables.low[j], _mm_and_si128(v, nibble)),
                       _mm_shuffle_epi8(tables.high[j], _mm_and_si128(_mm_srli_epi16(v, 4), nibble)));
}

// Looks at the 16 places from `at`, reading 19 characters from p, and adds
// those from `keep_from` below `keep_below` where some group may begin.
__attribute__((target("ssse3"), always_inline)) inline size_t ShuffleBlock(const ShuffleTables& tables,
                                                                             const unsigned char* p, size_t at,
                                                                             size_t keep_from, size_t keep_below,
                                                                             uint16_t* found, size_t count) {
  const __m128i groups = _mm_and_si128(_mm_and_si128(MayStand(tables, p, 0), MayStand(tables, p, 1)),
                                       _mm_and_si128(MayStand(tables, p, 2), MayStand(tables, p, 3)));
  auto mask = static_cast<uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(groups, _mm_setzero_si128())) & 0xffff);
  if (keep_below - at < 16) mask &= (1u << (keep_below - at)) - 1;
  if (keep_from > at) mask &= ~((1u << (keep_from - at)) - 1);
  if (mask == 0) return count;
  alignas(16) uint8_t bits[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bits), groups);
  for (; mask != 0; mask &= mask - 1) {
    const auto place = static_cast<unsigned>(__builtin_ctz(mask));
    found[count++] = static_cast<uint16_t>(bits[place] << 8 | (at + place));
  }
  return count;
}

}  // namespace

__attribute__((target("ssse3"))) size_t PatternIndex::ShufflePlaces(const unsigned char* text, size_t n,
                                                                    uint16_t* found) const {
  static_assert(kPrintLength == 4);
  ShuffleTables tables;
  for (size_t j = 0; j < kPrintLength; ++j) {
    tables.low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(low_[j].data()));
    tables.high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(high_[j].data()));
  }
  // A block looks at 16 places and reads 16 + 3 characters.
  constexpr size_t kReach = 16 + kPrintLength - 1;
  const size_t places = n - shortest_print_ + 1;
  alignas(16) unsigned char copy[kReach + 32];
  const unsigned char* t = text;
  size_t fit = n >= kReach ? n - kReach + 1 : 0;  // the places a block can begin at in the text
  if (n < kReach) {
    // A short text is looked at in a copy with zeros after it.
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, text, n);
    t = copy;
    fit = places;
  }
  size_t count = 0;
  size_t at = 0;
  for (; at < places && at < fit; at += 16) count = ShuffleBlock(tables, t + at, at, 0, places, found, count);
  if (at < places) {
    // The places left, from a block that ends with the text, then those
    // where only a print shorter than a block's reach can begin, one by one.
    count = ShuffleBlock(tables, t + (n - kReach), n - kReach, at, places, found, count);
    for (at = n - kReach + 16; at < places; ++at) {
      uint8_t groups = 0xff;
      for (size_t j = 0; j < kPrintLength; ++j) {
        const unsigned char c = at + j < n ? text[at + j] : 0;
        groups &= low_[j][c & 15] & high_[j][c >> 4];
      }
      if (groups != 0) found[count++] = static_cast<uint16_t>(groups << 8 | at);
    }
  }
  return count;
}
#else
size_t PatternIndex::ShufflePlaces(const unsigned char*, size_t, uint16_t*) const { return 0; }
#endif

void PatternIndex::ShuffleSearch(std::string_view text, std::vector<uint32_t>& out) {
  const size_t n = text.size();
  if (n < shortest_print_) return;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  uint16_t found[PString::kCapacity];
  const size_t count = ShufflePlaces(t, n, found);
  for (size_t f = 0; f < count; ++f) {
    const size_t at = found[f] & 0xff;
    uint32_t word = 0;
    if (at + sizeof word <= n) {
      std::memcpy(&word, t + at, sizeof word);
    } else {
      for (size_t j = 0; at + j < n; ++j) word |= uint32_t{t[at + j]} << (8 * j);
    }
    for (unsigned groups = found[f] >> 8; groups != 0; groups &= groups - 1) {
      for (const Print& print : print_groups_[static_cast<size_t>(__builtin_ctz(groups))]) {
        if ((word & print.mask) != print.bytes || at < print.offset) continue;
        const std::string& run = patterns_[print.pattern].runs[print.run];
        if (text.substr(at - print.offset, run.size()) == run) Mark(print.pattern, out);
      }
    }
  }
}

void PatternIndex::Mark(uint32_t pattern, std::vector<uint32_t>& out) {
  if (stamp_[pattern] == lookup_) return;
  stamp_[pattern] = lookup_;
  out.push_back(pattern);
}

uint64_t PatternIndex::Window(std::string_view text, size_t at) const {
  uint64_t w = 0;
  if (at + sizeof w <= text.size()) {
    std::memcpy(&w, text.data() + at, sizeof w);
    return window_ >= sizeof w ? w : w & ((uint64_t{1} << (8 * window_)) - 1);
  }
  std::memcpy(&w, text.data() + at, window_);
  return w;
}

void PatternIndex::Hits(const std::vector<Entry>& list, std::string_view text, size_t at,
                        std::vector<uint32_t>& out) {
  const uint16_t key = Pair(static_cast<unsigned char>(text[at]), static_cast<unsigned char>(text[at + 1]));
  auto it = std::lower_bound(list.begin(), list.end(), key, [](const Entry& e, uint16_t k) { return e.key < k; });
  // An inner key's characters first, at once: most hits end there.
  const bool inner = &list == &inner_two_;
  const uint64_t window = inner ? Window(text, at + 2 - window_) : 0;
  for (; it != list.end() && it->key == key; ++it) {
    if (inner && it->window != window) continue;
    const std::string& run = patterns_[it->pattern].runs[it->run];
    if (at < it->offset || text.substr(at - it->offset, run.size()) != run) continue;
    Mark(it->pattern, out);
  }
}

void PatternIndex::Candidates(std::string_view text, std::vector<uint32_t>& out) {
  out.clear();
  text = Cut(text);
  if (!prepared_) Prepare();
  // Most lines of a table of patterns that all begin with literals end
  // here, on their first character.
  if (always_.empty() && inner_keys_.empty() && inner_firsts_.empty() &&
      (text.empty() || lead_first_[static_cast<unsigned char>(text[0])] == 0)) {
    return;
  }
  if (++lookup_ == 0) {  // the stamps ran round: start them afresh
    std::fill(stamp_.begin(), stamp_.end(), 0);
    lookup_ = 1;
  }
  out.insert(out.end(), always_.begin(), always_.end());
  const size_t n = text.size();
  if (n != 0) {
    const auto a = static_cast<unsigned char>(text[0]);
    if (lead_first_[a] != 0) {
      for (uint32_t p : lead_one_[a]) Mark(p, out);
      if (n >= 2 && !lead_two_.empty()) {
        const uint16_t pair = Pair(a, static_cast<unsigned char>(text[1]));
        if ((lead_pairs_[pair / 64] >> (pair % 64) & 1) != 0) Hits(lead_two_, text, 0, out);
      }
    }
    if (!rare_keys_.empty()) {
      for (const RareKey& k : rare_keys_) {
        const std::string& run = patterns_[k.pattern].runs[k.run];
        for (size_t i = text.find(k.c, k.at); i != std::string_view::npos; i = text.find(k.c, i + 1)) {
          if (text.substr(i - k.at, run.size()) == run) {
            Mark(k.pattern, out);
            break;
          }
        }
      }
    } else if (shuffle_) {
      ShuffleSearch(text, out);
    } else if (!inner_two_.empty()) {
      // The skip search (after Wu and Manber): look at the pair that would
      // end a key and move on as far as no key can end before.
      for (size_t i = window_ - 1; i < n;) {
        const uint8_t skip = skip_[Pair(static_cast<unsigned char>(text[i - 1]), static_cast<unsigned char>(text[i]))];
        if (skip != 0) {
          i += skip;
          continue;
        }
        Hits(inner_two_, text, i - 1, out);
        ++i;
      }
    }
    if (!inner_firsts_.empty()) {
      // Keys of one character: the library's search for each when there
      // are few of them, else a walk over the line.
      if (inner_firsts_.size() <= 2) {
        for (char first : inner_firsts_) {
          for (size_t i = text.find(first); i != std::string_view::npos; i = text.find(first, i + 1)) {
            for (uint32_t p : inner_one_[static_cast<unsigned char>(first)]) Mark(p, out);
          }
        }
      } else {
        for (size_t i = 0; i < n; ++i) {
          const auto c = static_cast<unsigned char>(text[i]);
          if (inner_first_[c] != 0) {
            for (uint32_t p : inner_one_[c]) Mark(p, out);
          }
        }
      }
    }
  }
  // A run found in place is one piece; the text must hold all of them.
  std::erase_if(out, [&](uint32_t p) { return !HoldsRuns(patterns_[p], text); });
  std::sort(out.begin(), out.end());
}

void WindowPatternIndex::Add(int line, std::string_view expanded_pattern) {
  auto g = std::find_if(groups_.begin(), groups_.end(), [line](const Group& x) { return x.line == line; });
  if (g == groups_.end()) {
    groups_.emplace_back();
    g = groups_.end() - 1;
    g->line = line;
  }
  g->index.Add(expanded_pattern);
  g->numbers.push_back(static_cast<uint32_t>(count_++));
}

const std::vector<uint32_t>& WindowPatternIndex::Candidates(const LineWindow& window) {
  return Lookup([&window](int line) { return window.At(line).view(); });
}

const std::vector<uint32_t>& WindowPatternIndex::Candidates(const std::array<PString, kWindowLines>& lines) {
  return Lookup([&lines](int line) {
    return line < 0 || line >= kWindowLines ? std::string_view() : lines[static_cast<size_t>(line)].view();
  });
}

template <class LineAt>
const std::vector<uint32_t>& WindowPatternIndex::Lookup(const LineAt& line_at) {
  out_.clear();
  for (Group& g : groups_) {
    g.index.Candidates(line_at(g.line), found_);
    for (uint32_t k : found_) out_.push_back(g.numbers[k]);
  }
  // Each group's numbers come ascending; more than one group needs a sort.
  if (groups_.size() > 1) std::sort(out_.begin(), out_.end());
  return out_;
}

}  // namespace velk
