// Code page 437, the character set of VELK's texts, and Unicode.
//
// Every text inside VELK is CP437: one byte per character, as on the DOS
// screen.  The table here gives each of the 256 codes its Unicode
// character as the screen shows it: 0x01-0x1F are the glyphs (☺ ☻ ♥ ...),
// 0x7F is ⌂, 0x00 and 0xFF look blank (space and no-break space).  The way
// back accepts the same characters, the ASCII control codes as themselves,
// and drops (-1) what CP437 does not have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

/// The Unicode character the screen shows for CP437 code c.
char32_t Cp437ToUnicode(uint8_t c);

/// The CP437 code of Unicode character u, or -1 when CP437 lacks it.
/// U+0000-U+007F give themselves; the glyphs ☺ ... ▼ give 1-31, ⌂ 127.
int UnicodeToCp437(char32_t u);

/// Appends the UTF-8 encoding of u (invalid code points give U+FFFD).
void AppendUtf8(std::string& out, char32_t u);

/// Decodes one UTF-8 character at s[*pos] and advances *pos.  Gives -1 and
/// advances by one byte when the bytes there are not a valid, shortest-form
/// encoding of a code point (surrogates included).
int32_t DecodeUtf8(std::string_view s, size_t* pos);

/// True when s is entirely valid UTF-8.
bool IsValidUtf8(std::string_view s);

/// CP437 text as UTF-8, every code as its screen glyph.
std::string Cp437ToUtf8(std::string_view cp437);

/// UTF-8 text as CP437; characters CP437 lacks and invalid bytes are dropped.
std::string Utf8ToCp437(std::string_view utf8);

/// True when a codeset name (nl_langinfo(CODESET)) means UTF-8.
bool CodesetIsUtf8(std::string_view codeset);

/// True when the locale's character set is UTF-8.  Uses the current
/// LC_CTYPE locale, or the one the environment names (LC_ALL, LC_CTYPE,
/// LANG) while the program still runs in the "C" locale.
bool LocaleIsUtf8();

/// CP437 text prepared for standard output or standard error: UTF-8 when
/// `utf8` is set, CP437 bytes otherwise.  Bell 7, backspace 8, tab 9, line
/// feed 10 and carriage return 13 pass unchanged; the other control codes
/// 0-31 and 127 never reach the terminal as controls: with UTF-8 they are
/// their glyphs, otherwise each becomes '?'.
std::string ForTerminalOutput(std::string_view cp437, bool utf8);
/// The same for the locale the program runs in (LocaleIsUtf8()).
std::string ForTerminalOutput(std::string_view cp437);

}  // namespace velk
