// Fuzzes the pattern scanner and the text helpers with arbitrary texts,
// patterns and call macros.  Besides the sanitizers it checks what must
// always hold: results fit a PString, a match starts with the pattern's
// literal prefix, the Scanner object agrees with the free function.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/scanner.h"
#include "text/strings.h"

using velk::PString;

namespace {

// True for blanks, an optional sign and decimal digits only.
bool PlainDecimal(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (s[i] == '+' || s[i] == '-') ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// The value of a plain decimal text, 0 outside 16 bits.
int ReferenceDecimal(std::string_view s) {
  if (!PlainDecimal(s)) return 0;
  s.remove_prefix(s.find_first_not_of(' '));
  bool neg = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  s.remove_prefix(std::min(s.find_first_not_of('0'), s.size()));
  if (s.size() > 6) return 0;
  long v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  if (neg) v = -v;
  return (v < -32768 || v > 32767) ? 0 : static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Layout: [text length][macro length] text macro pattern (lengths mod the
  // rest), so texts, macros and patterns of every length occur.
  if (size < 2) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  size_t tlen = std::min<size_t>(data[0], rest.size());
  std::string_view text = rest.substr(0, tlen);
  rest.remove_prefix(tlen);
  size_t mlen = std::min<size_t>(data[1] % 16, rest.size());
  std::string_view macro = rest.substr(0, mlen);
  std::string_view pattern = rest.substr(mlen);

  PString r = velk::ScanPattern(text, pattern, macro);
  FUZZ_CHECK(r.size() <= PString::kCapacity);
  std::string_view v = velk::ScanPatternView(text, pattern, macro);
  FUZZ_CHECK(v == r.view());
  if (!v.empty() && v != velk::kScanOk) {  // "ok" may be the word itself
    FUZZ_CHECK(v.data() >= text.data() && v.data() + v.size() <= text.data() + std::min<size_t>(text.size(), 255));
  }
  PString prefix = velk::LiteralPrefix(pattern, macro);
  if (!r.empty()) FUZZ_CHECK(text.substr(0, 255).starts_with(prefix.view()));

  velk::Scanner scanner;
  scanner.SetCallMacro(macro);
  FUZZ_CHECK(scanner.Scan(text, pattern) == r);
  PString expanded = velk::ExpandCallMacro(pattern, macro);
  if (expanded.view().find("%m") == std::string_view::npos &&
      expanded.view().find("%M") == std::string_view::npos) {
    FUZZ_CHECK(velk::ScanPattern(text, expanded, {}) == r);  // expanding first is the same
  }

  int pos = velk::PosFrom(pattern.substr(0, 3), text, data[1]);
  FUZZ_CHECK(pos >= 0 && pos <= static_cast<int>(text.size()));

  // Helpers on the same bytes.
  PString tmpl(pattern);
  velk::FormatOne(tmpl, text);
  FUZZ_CHECK(velk::ParseNumber(text) == ReferenceDecimal(text) || !PlainDecimal(text));
  (void)velk::ZeroPadded(static_cast<int32_t>(data[0]) - 128, data[1]);
  (void)velk::HexDigits(static_cast<int32_t>(data[0]) * 977, data[1] % 12);
  FUZZ_CHECK(velk::PadRight(text, data[1]).size() <= data[1]);
  FUZZ_CHECK(velk::TrimRight(text).size() <= text.size());
  return 0;
}
