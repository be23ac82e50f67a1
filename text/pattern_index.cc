// The pattern index; see pattern_index.h.
#include "text/pattern_index.h"

#include <algorithm>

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
    if (lead.size() == 1) {
      lead_one_[a].push_back(number);
    } else {
      lead_two_.push_back({Pair(a, static_cast<unsigned char>(lead[1])), number});
      sorted_ = false;
    }
    return;
  }
  // The rarest pair any run holds; where every run is one character, the
  // rarest character.
  int best = 1 << 20;
  uint16_t pair = 0;
  for (const std::string& run : r.runs) {
    for (size_t i = 0; i + 1 < run.size(); ++i) {
      const auto a = static_cast<unsigned char>(run[i]);
      const auto b = static_cast<unsigned char>(run[i + 1]);
      const int score = Commonness(a) + Commonness(b);
      if (score < best) {
        best = score;
        pair = Pair(a, b);
      }
    }
  }
  if (best < (1 << 20)) {
    inner_two_.push_back({pair, number});
    inner_pairs_.set(pair);
    inner_first_.set(pair >> 8);
    sorted_ = false;
    return;
  }
  unsigned char one = 0;
  for (const std::string& run : r.runs) {
    const auto c = static_cast<unsigned char>(run[0]);
    if (Commonness(c) < best) {
      best = Commonness(c);
      one = c;
    }
  }
  inner_one_[one].push_back(number);
  inner_first_.set(one);
}

void PatternIndex::Sort() {
  auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key || (a.key == b.key && a.pattern < b.pattern); };
  std::sort(lead_two_.begin(), lead_two_.end(), by_key);
  std::sort(inner_two_.begin(), inner_two_.end(), by_key);
  sorted_ = true;
}

void PatternIndex::Mark(uint32_t pattern, std::vector<uint32_t>& out) {
  if (stamp_[pattern] == lookup_) return;
  stamp_[pattern] = lookup_;
  out.push_back(pattern);
}

void PatternIndex::Hits(const std::vector<Entry>& list, uint16_t key, std::vector<uint32_t>& out) {
  auto it = std::lower_bound(list.begin(), list.end(), key, [](const Entry& e, uint16_t k) { return e.key < k; });
  for (; it != list.end() && it->key == key; ++it) Mark(it->pattern, out);
}

void PatternIndex::Candidates(std::string_view text, std::vector<uint32_t>& out) {
  out.clear();
  text = Cut(text);
  if (!sorted_) Sort();
  if (++lookup_ == 0) {  // the stamps ran round: start them afresh
    std::fill(stamp_.begin(), stamp_.end(), 0);
    lookup_ = 1;
  }
  out.insert(out.end(), always_.begin(), always_.end());
  const size_t n = text.size();
  if (n != 0) {
    const auto a = static_cast<unsigned char>(text[0]);
    for (uint32_t p : lead_one_[a]) Mark(p, out);
    if (n >= 2 && !lead_two_.empty()) Hits(lead_two_, Pair(a, static_cast<unsigned char>(text[1])), out);
    if (inner_first_.any()) {
      for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inner_first_[c]) continue;
        for (uint32_t p : inner_one_[c]) Mark(p, out);
        if (i + 1 < n) {
          const uint16_t key = Pair(c, static_cast<unsigned char>(text[i + 1]));
          if (inner_pairs_[key]) Hits(inner_two_, key, out);
        }
      }
    }
  }
  // A key found is one piece; the text must hold all of the runs.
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
  out_.clear();
  for (Group& g : groups_) {
    g.index.Candidates(window.At(g.line).view(), found_);
    for (uint32_t k : found_) out_.push_back(g.numbers[k]);
  }
  // Each group's numbers come ascending; more than one group needs a sort.
  if (groups_.size() > 1) std::sort(out_.begin(), out_.end());
  return out_;
}

}  // namespace velk
