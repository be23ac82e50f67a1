// The pattern scanner: the one small matching language VELK uses to
// recognise BBS headers and prompts, stored message headers, code-block
// headers, monitor lines, configuration lines and the /MYCALL option.
//
// A pattern is matched from the text's first character, left to right, in
// one pass and without backtracking.  Its elements:
//   literal   any character other than "~" and "%": the text character at
//             the current position must be exactly this byte;
//   "~"       skips one text character (without testing that there is one);
//   "%[w]c"   a conversion with an optional decimal width w; c in either
//             case: "s"/"x" a blank-delimited token (or exactly w
//             characters when more than w are left), "d" a run of digits
//             plus the character after it, "[set]" the longest run of
//             characters in (or, with "^", not in) the set; any other c
//             does nothing, so c is then matched as a literal;
//   "%m"/"%M" the call macro in lower / upper case, put into the pattern
//             (first occurrence only) before matching.
//
// Result words: the empty text means "no match"; "ok" a match whose last
// conversion captured nothing (or a pattern without conversion); any other
// text a match, and it is what the last conversion carried out captured.
//
// Texts and patterns are taken as a PString holds them: at most their
// first 255 characters are looked at.
//
// Malformed patterns.  A pattern that ends inside a conversion (right after
// "%", after "%" and digits, or inside a set whose closing "]" is missing)
// never makes the scanner read past the pattern: the unfinished conversion
// is dropped and the result is what the pattern before it gave ("abc%" on
// "abcd" gives "ok"; "%s %5" on "ab cd" gives "ab").
//
// Widths.  A width is read as a 16-bit number; one written with more digits
// than that holds is taken as 32767.  Since texts hold at most 255
// characters, such a width has the effect of any width larger than the
// text: none.
//
// Nothing on the matching path allocates: results are PStrings (fixed
// blocks) or views.  The functions that look into patterns (for checking
// VELK.CFG and explaining why a line matched or not) are apart from it.
#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/pstring.h"

namespace velk {

/// Result of a match without capture.
inline constexpr std::string_view kScanOk = "ok";

/// The pattern with its first "%m" replaced by LowerCase(call_macro), or,
/// when it has no "%m", its first "%M" replaced by UpperCase(call_macro).
/// At most one replacement; the result is cut to 255 characters.
PString ExpandCallMacro(std::string_view pattern, std::string_view call_macro);

/// Matches text against pattern (after ExpandCallMacro with call_macro).
/// Empty = no match, "ok" = match without capture, else the last capture.
PString ScanPattern(std::string_view text, std::string_view pattern,
                    std::string_view call_macro = {});

/// The same match without building a PString: the result as a view into
/// text (a capture is always a piece of the text) or of kScanOk; empty for
/// no match.  Valid as long as text is.  For callers on the hot path.
std::string_view ScanPatternView(std::string_view text, std::string_view pattern,
                                 std::string_view call_macro = {});

/// 1-based position of the first occurrence of needle in text that begins
/// at or after position start; 0 when there is none, when start lies beyond
/// the text, or when needle is empty.  A start below 1 counts as 1.
int PosFrom(std::string_view needle, std::string_view text, int start);

/// The characters a matching text must begin with: the pattern's leading
/// literal characters (after ExpandCallMacro with call_macro), up to its
/// first "~" or "%".  Every text that ScanPattern matches against the
/// pattern starts with this prefix, so a caller matching many patterns on
/// every line may reject a pattern when text.starts_with(prefix) fails,
/// without running the scan.  (The converse does not hold.)
PString LiteralPrefix(std::string_view pattern, std::string_view call_macro = {});

/// The scanner's state: the call macro that "%m" and "%M" stand for.
/// Modules that match patterns hold one of these (set from MYCALL, the
/// /MYCALL option or, per capture file, the callsign of its name).
struct Scanner {
  PString CallMacro;

  void SetCallMacro(std::string_view value) { CallMacro = value; }
  PString Scan(std::string_view text, std::string_view pattern) const {
    return ScanPattern(text, pattern, CallMacro);
  }
  std::string_view ScanView(std::string_view text, std::string_view pattern) const {
    return ScanPatternView(text, pattern, CallMacro);
  }
  PString Expand(std::string_view pattern) const {
    return ExpandCallMacro(pattern, CallMacro);
  }
  PString Prefix(std::string_view pattern) const {
    return LiteralPrefix(pattern, CallMacro);
  }
};

/// True when a result of ScanPattern means "the text matched".
inline bool Matched(const PString& result) { return !result.empty(); }

// ---- looking into patterns -------------------------------------------------

/// One element of a pattern, as the scanner reads it.
struct PatternElement {
  enum class Kind {
    kLiteral,     // a run of literal characters
    kSkip,        // "~"
    kToken,       // "%s" or "%x"
    kDigits,      // "%d"
    kSet,         // "%[...]"
    kCallMacro,   // the "%m" or "%M" that the call macro replaces
    kUnknown,     // "%" (and a width) before a character that names no
                  // conversion: does nothing, the character is a literal
    kUnfinished,  // the pattern ends inside a conversion: after "%" or its
                  // width, or inside a set without its "]"
  };
  Kind kind = Kind::kLiteral;
  size_t begin = 0;  // 0-based position of its first character
  size_t end = 0;    // one past its last
  int width = 0;     // of a conversion: as written, 0 for none
  /// kSet: the characters the conversion takes (negation applied).
  std::bitset<256> takes;
};

/// The elements of a pattern (its first 255 characters) in order.  With
/// macro true, the "%m" or "%M" that ExpandCallMacro would replace is a
/// kCallMacro element; with macro false the pattern counts as expanded
/// already, and every "%m" or "%M" is a kUnknown before a literal.
std::vector<PatternElement> PatternElements(std::string_view pattern, bool macro = true);

/// How a text fared against a pattern.
struct ScanTrace {
  PString result;        // what ScanPattern gives
  PString pattern;       // the pattern after ExpandCallMacro
  size_t failed_at = 0;  // no match: the 0-based position in `pattern` of
                         // the literal character, "~" or "%" that failed
};
/// The match of ScanPattern, telling where it failed.
ScanTrace TraceScan(std::string_view text, std::string_view pattern,
                    std::string_view call_macro = {});

}  // namespace velk
