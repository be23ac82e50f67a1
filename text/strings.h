// Text and number conversions shared by the whole program.  Their widths,
// paddings and case rules reach the screen and the stored data (index
// records, QSO files, code file names), so each is exact.  All work on
// single-byte CP437 text of at most 255 characters and return a new
// PString (longer results are cut to 255); only FormatOne edits its
// argument.  Positions are 1-based, 0 meaning "none".
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "platform/pstring.h"

namespace velk {

// ---- case ------------------------------------------------------------------

/// a..z become A..Z; every other character (umlauts too) stays.
PString UpperCase(std::string_view s);
/// A..Z become a..z; every other character stays.
PString LowerCase(std::string_view s);
/// Upper-case form of one character (a..z only).
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// ---- numbers to text -------------------------------------------------------

/// Decimal digits of n, "-" in front when negative, no padding.
PString FormatNumber(int32_t n);
/// n right-aligned in two characters and cut to two; below 10 (negative
/// values too) the first character becomes "0": 5 -> "05", 123 -> "12".
PString TwoDigits(int32_t n);
/// n right-aligned in eight characters with blanks, cut to its first eight.
PString RightAlign8(int32_t n);
/// n right-aligned in w characters (w below 0 counts as 0), then every blank
/// of that text replaced by "0": (7, 3) -> "007", (-5, 4) -> "00-5"; a
/// longer number is not cut.
PString ZeroPadded(int32_t n, int w);
/// k upper-case hexadecimal digits of n, most significant first, leading
/// zeros (k of 0 or below counts as 1): (255, 2) -> "FF".  For n outside
/// 0 .. 16^k - 1 the k lowest digits of n's 32-bit two's complement form
/// are given.
PString HexDigits(int32_t n, int k);

// ---- text to number --------------------------------------------------------

/// Leading blanks, an optional "+" or "-", then decimal digits or "$" and
/// hexadecimal digits (either case).  Anything else in the text (a trailing
/// blank too), no digit, or a value outside -32768..32767 gives 0.
int16_t ParseNumber(std::string_view s);

// ---- dates and times (always eight characters) ------------------------------

/// "DD.MM.YY": day, month and the third and fourth characters of the year
/// written in decimal (1994 -> "94", 2005 -> "05").
PString DateText(int year, int month, int day);
/// DateText of the given local time / of today's local date.
PString TodayText(const std::tm& now);
PString TodayText();
/// "HH:MM:SS" of the given local time / of the system clock.
PString NowText(const std::tm& now);
PString NowText();

// ---- searching and shaping --------------------------------------------------

/// Position of the last occurrence of c in s, 0 if none.
int LastPos(char c, std::string_view s);
/// s followed by 78 blanks, cut to n characters (n clamped to 0..255): a
/// shorter text is padded to n, but by at most 78 blanks.
PString PadRight(std::string_view s, int n);
/// s without the blanks (code 32) at its end.
PString TrimRight(std::string_view s);

/// Fills the first directive of tmpl in place.  The directive is "%", an
/// optional decimal width w and a letter k (either case): "S" is replaced by
/// value, "D" by ZeroPadded(ParseNumber(value), w), "X" by
/// HexDigits(ParseNumber(value), w).  With no "%", a "%" at the end, a
/// template ending after the digits, or another letter, tmpl stays as it
/// is (a later "%" is not looked at).  The result is cut to 255.
void FormatOne(PString& tmpl, std::string_view value);

}  // namespace velk
