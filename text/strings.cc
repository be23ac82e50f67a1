// Text and number conversions; see strings.h.
#include "text/strings.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace velk {

namespace {

// Blanks in the text, so PadRight and the right-alignments copy from here.
constexpr char kBlanks[] =
    "                                                                        "
    "                                                                        "
    "                                                                        "
    "                                                                        ";
static_assert(sizeof(kBlanks) - 1 >= PString::kCapacity);

// n right-aligned in at least `width` characters, padded with `pad`.
PString RightAligned(int32_t n, int width, char pad) {
  char digits[16];
  auto res = std::to_chars(digits, digits + sizeof digits, n);
  size_t len = static_cast<size_t>(res.ptr - digits);
  PString out;
  // The padded text may be longer than 255; what lies beyond is cut off.
  size_t w = width < 0 ? 0 : static_cast<size_t>(width);
  for (size_t i = len; i < w && out.size() < PString::kCapacity; ++i) out.Append(pad);
  out.Append(std::string_view(digits, len));
  return out;
}

}  // namespace

PString UpperCase(std::string_view s) {
  PString out(s);
  for (size_t i = 0; i < out.size(); ++i) out[i] = UpCase(out[i]);
  return out;
}

PString LowerCase(std::string_view s) {
  PString out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
  }
  return out;
}

PString FormatNumber(int32_t n) { return RightAligned(n, 0, ' '); }

PString TwoDigits(int32_t n) {
  PString out = RightAligned(n, 2, ' ');
  out.Cut(2);
  if (n < 10) out[0] = '0';
  return out;
}

PString RightAlign8(int32_t n) {
  PString out = RightAligned(n, 8, ' ');
  out.Cut(8);
  return out;
}

PString ZeroPadded(int32_t n, int w) {
  PString out = RightAligned(n, w, ' ');
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == ' ') out[i] = '0';
  }
  return out;
}

PString HexDigits(int32_t n, int k) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (k < 1) k = 1;
  uint32_t v = static_cast<uint32_t>(n);
  // Of the k digits only the first 255 are kept; the 9th digit from the
  // right and those before it are zeros.
  size_t shown = std::min(static_cast<size_t>(k), PString::kCapacity);
  PString out;
  out.SetLength(shown);
  for (size_t i = 0; i < shown; ++i) {
    size_t from_right = static_cast<size_t>(k) - 1 - i;
    out[i] = from_right < 8 ? kHex[(v >> (4 * from_right)) & 0xF] : '0';
  }
  return out;
}

int16_t ParseNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == s.size()) return 0;  // no digit
  int32_t value = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return 0;
    }
    value = value * base + d;
    if (value > 32768) return 0;  // outside 16 bits whatever the sign
  }
  if (negative) value = -value;
  if (value > 32767) return 0;
  return static_cast<int16_t>(value);
}

PString DateText(int year, int month, int day) {
  PString out = TwoDigits(day);
  out.Append('.');
  out.Append(TwoDigits(month).view());
  out.Append('.');
  // The third and fourth characters of the year as written.
  PString y = FormatNumber(year);
  if (y.size() > 2) out.Append(y.view().substr(2, 2));
  return out;
}

PString TodayText(const std::tm& now) {
  return DateText(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
}

PString NowText(const std::tm& now) {
  PString out = TwoDigits(now.tm_hour);
  out.Append(':');
  out.Append(TwoDigits(now.tm_min).view());
  out.Append(':');
  out.Append(TwoDigits(now.tm_sec).view());
  return out;
}

namespace {
std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

PString TodayText() { return TodayText(LocalNow()); }
PString NowText() { return NowText(LocalNow()); }

int LastPos(char c, std::string_view s) {
  size_t p = s.rfind(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

PString PadRight(std::string_view s, int n) {
  if (n < 0) n = 0;
  PString out(s);
  out.Append(std::string_view(kBlanks, 78));
  out.Cut(static_cast<size_t>(n));
  return out;
}

PString TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return PString(s.substr(0, n));
}

void FormatOne(PString& tmpl, std::string_view value) {
  std::string_view t = tmpl.view();
  size_t pct = t.find('%');
  if (pct == std::string_view::npos || pct + 1 == t.size()) return;
  size_t i = pct + 1;
  int w = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    if (w <= 32767) w = w * 10 + (t[i] - '0');
    if (w > 32767) w = 32767;
    ++i;
  }
  if (i == t.size()) return;
  PString filler;
  switch (UpCase(t[i])) {
    case 'S': filler = value; break;
    case 'D': filler = ZeroPadded(ParseNumber(value), w); break;
    case 'X': filler = HexDigits(ParseNumber(value), w); break;
    default: return;
  }
  PString out(t.substr(0, pct));
  out.Append(filler.view());
  out.Append(t.substr(i + 1));
  tmpl = out;
}

}  // namespace velk
