// The pattern scanner; see scanner.h for the language.
//
// The code follows the matcher's own description closely and counts
// positions from 1 as the pattern language does: pi in the pattern, ti in
// the text.  Reads go through At() helpers that say "nothing" beyond the
// end, so no malformed pattern can make the scanner look past it.
#include "text/scanner.h"

#include <algorithm>
#include <cstdint>

#include "text/strings.h"

namespace velk {

namespace {

constexpr int kMaxWidth = 32767;
constexpr int kNone = -1;  // "no character": the position lies beyond the end

// A set of byte values, as a 256-bit map.
struct CharSet {
  uint64_t bits[4] = {0, 0, 0, 0};
  void Clear() { bits[0] = bits[1] = bits[2] = bits[3] = 0; }
  void Add(int c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
  void AddRange(int from, int to) {
    for (int c = from; c <= to; ++c) Add(c);  // from > to adds nothing
  }
  bool Has(int c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

// Character at 1-based position i of s, or kNone outside 1..size.
inline int At(std::string_view s, int i) {
  return (i >= 1 && i <= static_cast<int>(s.size())) ? static_cast<uint8_t>(s[static_cast<size_t>(i - 1)])
                                                       : kNone;
}

// Reads the set whose first character after "[" is at position pi.
// Returns the position just after its closing "]", or 0 when the pattern
// ends before the set is closed.
int ReadSet(std::string_view p, int pi, CharSet& set, bool& negated) {
  set.Clear();
  negated = false;
  int j = pi;
  if (At(p, pi) == ']') {
    set.Add(']');
  } else if (At(p, pi) == '^' && At(p, pi + 1) == ']') {
    set.Add(']');
    ++j;
  }
  int k = pi;
  for (;;) {
    int c = At(p, k);
    if (c == kNone) return 0;
    if (c == '~') set.Clear();
    if (c == '^') negated = true;
    int next = At(p, k + 1);
    int after = At(p, k + 2);
    if (next == '-' && after == kNone) {
      return 0;  // the pattern ends inside a range
    } else if (next == '-' && after != ']') {
      set.AddRange(c, after);
      k += 2;
    } else if (next == '-' && after == ']') {
      set.AddRange(c, 255);
      k += 1;
    } else if (c != '~' && c != '^') {
      set.Add(c);
    }
    ++k;
    if (At(p, k) == ']' && k > j) return k + 1;
  }
}

// The pattern after call-macro expansion; storage holds it when it changed.
std::string_view Expanded(std::string_view pattern, std::string_view call_macro,
                          PString& storage) {
  pattern = pattern.substr(0, std::min(pattern.size(), PString::kCapacity));
  if (pattern.find('%') == std::string_view::npos) return pattern;
  if (pattern.find("%m") == std::string_view::npos && pattern.find("%M") == std::string_view::npos) {
    return pattern;
  }
  storage = ExpandCallMacro(pattern, call_macro);
  return storage.view();
}

}  // namespace

PString ExpandCallMacro(std::string_view pattern, std::string_view call_macro) {
  pattern = pattern.substr(0, std::min(pattern.size(), PString::kCapacity));
  bool lower = true;
  size_t at = pattern.find("%m");
  if (at == std::string_view::npos) {
    lower = false;
    at = pattern.find("%M");
  }
  if (at == std::string_view::npos) return PString(pattern);
  PString out(pattern.substr(0, at));
  out.Append((lower ? LowerCase(call_macro) : UpperCase(call_macro)).view());
  out.Append(pattern.substr(at + 2));
  return out;
}

int PosFrom(std::string_view needle, std::string_view text, int start) {
  if (needle.empty()) return 0;
  if (start < 1) start = 1;
  if (start > static_cast<int>(text.size())) return 0;
  size_t found = text.find(needle, static_cast<size_t>(start - 1));
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

PString LiteralPrefix(std::string_view pattern, std::string_view call_macro) {
  PString storage;
  std::string_view p = Expanded(pattern, call_macro, storage);
  size_t n = p.find_first_of("~%");
  return PString(p.substr(0, n == std::string_view::npos ? p.size() : n));
}

PString ScanPattern(std::string_view text, std::string_view pattern,
                    std::string_view call_macro) {
  PString storage;
  const std::string_view p = Expanded(pattern, call_macro, storage);
  const std::string_view t = text.substr(0, std::min(text.size(), PString::kCapacity));
  const int plen = static_cast<int>(p.size());
  const int tlen = static_cast<int>(t.size());
  auto T = [&](int i) { return t[static_cast<size_t>(i - 1)]; };  // 1 <= i <= tlen
  auto P = [&](int i) { return p[static_cast<size_t>(i - 1)]; };  // 1 <= i <= plen
  auto skip_blanks = [&](int& ti) {
    while (ti < tlen && T(ti) == ' ') ++ti;  // a blank in the last place stays
  };

  PString r(kScanOk);
  int pi = 1;
  int ti = 1;
  while (!r.empty() && pi <= plen) {
    const char c = P(pi);
    if (c == '~') {
      if (plen == 1 && tlen > 0) r.clear();
      ++pi;
      ++ti;
      continue;
    }
    if (c != '%') {  // literal
      if (ti > tlen || T(ti) != c) {
        r.clear();
      } else {
        ++pi;
        ++ti;
      }
      continue;
    }

    // A conversion: "%", optional width, conversion character.
    ++pi;
    int w = 0;
    while (pi <= plen && P(pi) >= '0' && P(pi) <= '9') {
      w = w * 10 + (P(pi) - '0');
      if (w > kMaxWidth) w = kMaxWidth;
      ++pi;
    }
    if (w == 0) w = tlen - ti + 1;
    if (pi > plen) break;  // ends inside the conversion: dropped
    const char k = UpCase(P(pi));
    if (k == '[') {
      CharSet set;
      bool negated = false;
      int after = ReadSet(p, pi + 1, set, negated);
      if (after == 0) break;  // set not closed: dropped
      pi = after;
      r.clear();
      while (w > 0 && ti <= tlen && set.Has(static_cast<uint8_t>(T(ti))) != negated) {
        r.Append(T(ti));
        ++ti;
        --w;
      }
    } else if (k == 'S' || k == 'X') {
      skip_blanks(ti);
      int e = PosFrom(" ", t, ti);
      if (e == 0) e = tlen + 1;
      if (tlen - ti + 1 > w) e = ti + w;
      if (e > ti) {
        r.Assign(t.substr(static_cast<size_t>(ti - 1), static_cast<size_t>(e - ti)));
      } else {
        r.clear();
      }
      if (e == ti) r = kScanOk;
      ti = e;
      ++pi;
    } else if (k == 'D') {
      skip_blanks(ti);
      r.clear();
      while (ti <= tlen && T(ti) >= '0' && T(ti) <= '9') {
        r.Append(T(ti));
        ++ti;
      }
      ++ti;  // the character after the digits goes too
      ++pi;
    }
    // Any other character: nothing; it is matched as a literal next.
  }
  return r;
}

}  // namespace velk
