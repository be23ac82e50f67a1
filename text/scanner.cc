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

// Where ExpandCallMacro replaces: the position of the first "%m", or if
// there is none of the first "%M" (lower tells which); npos for neither.
size_t MacroAt(std::string_view pattern, bool& lower) {
  size_t upper_at = std::string_view::npos;
  for (size_t i = pattern.find('%'); i != std::string_view::npos && i + 1 < pattern.size();
       i = pattern.find('%', i + 1)) {
    char c = pattern[i + 1];
    if (c == 'm') {
      lower = true;
      return i;
    }
    if (c == 'M' && upper_at == std::string_view::npos) upper_at = i;
  }
  lower = false;
  return upper_at;
}

// The pattern (cut to 255) after call-macro expansion, built in buf when
// it changes.  buf needs room for 255 characters.
std::string_view Expanded(std::string_view pattern, std::string_view call_macro, char* buf) {
  pattern = pattern.substr(0, std::min(pattern.size(), PString::kCapacity));
  bool lower = false;
  size_t at = MacroAt(pattern, lower);
  if (at == std::string_view::npos) return pattern;
  size_t n = 0;
  auto put = [&](char c) {
    if (n < PString::kCapacity) buf[n++] = c;
  };
  for (size_t i = 0; i < at; ++i) put(pattern[i]);
  for (char c : call_macro.substr(0, std::min(call_macro.size(), PString::kCapacity))) {
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (!lower) c = UpCase(c);
    put(c);
  }
  for (size_t i = at + 2; i < pattern.size() && n < PString::kCapacity; ++i) put(pattern[i]);
  return std::string_view(buf, n);
}

}  // namespace

PString ExpandCallMacro(std::string_view pattern, std::string_view call_macro) {
  char buf[PString::kCapacity];
  return PString(Expanded(pattern, call_macro, buf));
}

int PosFrom(std::string_view needle, std::string_view text, int start) {
  if (needle.empty()) return 0;
  if (start < 1) start = 1;
  if (start > static_cast<int>(text.size())) return 0;
  size_t found = text.find(needle, static_cast<size_t>(start - 1));
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

PString LiteralPrefix(std::string_view pattern, std::string_view call_macro) {
  char buf[PString::kCapacity];
  std::string_view p = Expanded(pattern, call_macro, buf);
  size_t n = p.find_first_of("~%");
  return PString(p.substr(0, n == std::string_view::npos ? p.size() : n));
}

namespace {

// The match of text against an expanded pattern p.  When the text does not
// match and failed_at is given, it receives the 0-based position in p of
// the literal character, "~" or conversion at which the match failed.
std::string_view ScanExpanded(std::string_view text, const std::string_view p, size_t* failed_at) {
  const std::string_view t = text.substr(0, std::min(text.size(), PString::kCapacity));
  const int plen = static_cast<int>(p.size());
  const int tlen = static_cast<int>(t.size());
  auto T = [&](int i) { return t[static_cast<size_t>(i - 1)]; };  // 1 <= i <= tlen
  auto P = [&](int i) { return p[static_cast<size_t>(i - 1)]; };  // 1 <= i <= plen
  auto from_to = [&](int first, int end) {  // the text from first to end - 1
    return t.substr(static_cast<size_t>(first - 1), static_cast<size_t>(end - first));
  };
  auto skip_blanks = [&](int& ti) {
    while (ti < tlen && T(ti) == ' ') ++ti;  // a blank in the last place stays
  };

  // Every capture is a piece of the text, so the result is kept as a view.
  std::string_view r = kScanOk;
  int pi = 1;
  int ti = 1;
  int element = 1;  // where the element being matched begins
  while (!r.empty() && pi <= plen) {
    element = pi;
    const char c = P(pi);
    if (c == '~') {
      if (plen == 1 && tlen > 0) r = {};
      ++pi;
      ++ti;
      continue;
    }
    if (c != '%') {  // literal
      if (ti > tlen || T(ti) != c) {
        r = {};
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
      const int first = ti;
      while (w > 0 && ti <= tlen && set.Has(static_cast<uint8_t>(T(ti))) != negated) {
        ++ti;
        --w;
      }
      r = ti > first ? from_to(first, ti) : std::string_view();  // nothing taken: no match
    } else if (k == 'S' || k == 'X') {
      skip_blanks(ti);
      int e = PosFrom(" ", t, ti);
      if (e == 0) e = tlen + 1;
      if (tlen - ti + 1 > w) e = ti + w;
      if (e > ti) {
        r = from_to(ti, e);
      } else if (e == ti) {
        r = kScanOk;
      } else {
        r = {};  // the position lies beyond the text
      }
      ti = e;
      ++pi;
    } else if (k == 'D') {
      skip_blanks(ti);
      const int first = ti;
      while (ti <= tlen && T(ti) >= '0' && T(ti) <= '9') ++ti;
      r = ti > first ? from_to(first, ti) : std::string_view();  // no digit: no match
      ++ti;  // the character after the digits goes too
      ++pi;
    }
    // Any other character: nothing; it is matched as a literal next.
  }
  if (r.empty() && failed_at != nullptr) *failed_at = static_cast<size_t>(element - 1);
  return r;
}

}  // namespace

std::string_view ScanPatternView(std::string_view text, std::string_view pattern,
                                 std::string_view call_macro) {
  char buf[PString::kCapacity];
  return ScanExpanded(text, Expanded(pattern, call_macro, buf), nullptr);
}

PString ScanPattern(std::string_view text, std::string_view pattern, std::string_view call_macro) {
  return PString(ScanPatternView(text, pattern, call_macro));
}

// ---- looking into patterns ---------------------------------------------------

std::vector<PatternElement> PatternElements(std::string_view pattern, bool macro) {
  const std::string_view p = pattern.substr(0, std::min(pattern.size(), PString::kCapacity));
  bool lower = false;
  const size_t macro_at = macro ? MacroAt(p, lower) : std::string_view::npos;
  const int plen = static_cast<int>(p.size());
  std::vector<PatternElement> out;
  auto add = [&out](PatternElement::Kind kind, int begin, int end, int width = 0) {
    PatternElement e;
    e.kind = kind;
    e.begin = static_cast<size_t>(begin - 1);
    e.end = static_cast<size_t>(end - 1);
    e.width = width;
    out.push_back(e);
    return &out.back();
  };
  // The walk moves through the pattern as the scanner does (1-based pi).
  int pi = 1;
  while (pi <= plen) {
    const char c = p[static_cast<size_t>(pi - 1)];
    if (c == '~') {
      add(PatternElement::Kind::kSkip, pi, pi + 1);
      ++pi;
      continue;
    }
    if (c != '%') {
      if (!out.empty() && out.back().kind == PatternElement::Kind::kLiteral &&
          out.back().end == static_cast<size_t>(pi - 1)) {
        ++out.back().end;
      } else {
        add(PatternElement::Kind::kLiteral, pi, pi + 1);
      }
      ++pi;
      continue;
    }
    const int start = pi;
    if (static_cast<size_t>(start - 1) == macro_at) {
      add(PatternElement::Kind::kCallMacro, start, start + 2);
      pi += 2;
      continue;
    }
    ++pi;
    int w = 0;
    while (pi <= plen && At(p, pi) >= '0' && At(p, pi) <= '9') {
      w = std::min(w * 10 + (At(p, pi) - '0'), kMaxWidth);
      ++pi;
    }
    if (pi > plen) {
      add(PatternElement::Kind::kUnfinished, start, pi, w);
      break;
    }
    const char k = UpCase(p[static_cast<size_t>(pi - 1)]);
    if (k == '[') {
      CharSet set;
      bool negated = false;
      const int after = ReadSet(p, pi + 1, set, negated);
      if (after == 0) {
        add(PatternElement::Kind::kUnfinished, start, plen + 1, w);
        break;
      }
      PatternElement* e = add(PatternElement::Kind::kSet, start, after, w);
      for (int ch = 0; ch < 256; ++ch) e->takes[static_cast<size_t>(ch)] = set.Has(ch) != negated;
      pi = after;
    } else if (k == 'S' || k == 'X') {
      add(PatternElement::Kind::kToken, start, pi + 1, w);
      ++pi;
    } else if (k == 'D') {
      add(PatternElement::Kind::kDigits, start, pi + 1, w);
      ++pi;
    } else {
      // The character stays: the scanner matches it as a literal next.
      add(PatternElement::Kind::kUnknown, start, pi, w);
    }
  }
  return out;
}

ScanTrace TraceScan(std::string_view text, std::string_view pattern, std::string_view call_macro) {
  ScanTrace trace;
  trace.pattern = ExpandCallMacro(pattern, call_macro);
  trace.result = PString(ScanExpanded(text, trace.pattern.view(), &trace.failed_at));
  return trace;
}

}  // namespace velk
