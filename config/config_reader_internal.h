// What the configuration reader's two source files share: the words of
// the file (keys, block keywords, colour keys and names) and the small
// rules by which a line is taken apart.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "config/config_reader.h"
#include "text/strings.h"

namespace velk::config_internal {

// The keys of key lines.
inline constexpr std::array<std::string_view, 16> kKeys{
    "MYCALL",       "INDEXPATH", "GENPATH",  "QSOPATH",  "RESOLOUTION",
    "CODEPATH",     "EDITORPROGRAM", "PRINTPROGRAM", "PRINTPROGRAM-OPTIONS", "BEEP",
    "DELETE-A",     "DELETE-X",  "DELETE-M", "MOUSE",    "MONITORMYCALLEXCLUDE",
    "MONITORIDLETIME"};

// The keywords of blocks.
inline constexpr std::array<std::string_view, 5> kBlockKeywords{"COLORS", "MONTHS", "PROMPTS", "HEADER",
                                                                 "CODE"};

enum class ColorPart { kForeground, kBackground };

struct ColorKey {
  const char* key;
  uint8_t ColorScheme::*field;
  ColorPart part;
};

// The sixteen keys; the cursor-marked foreground key is spelt with a U in
// place of the R of CURSOR, as VELK.CFG files have always had it.
inline constexpr std::array<ColorKey, 16> kColorKeys{{
    {"ERRORFOREGROUND", &ColorScheme::ErrorColor, ColorPart::kForeground},
    {"ERRORBACKGROUND", &ColorScheme::ErrorColor, ColorPart::kBackground},
    {"STATUSFOREGROUND", &ColorScheme::StatusColor, ColorPart::kForeground},
    {"STATUSBACKGROUND", &ColorScheme::StatusColor, ColorPart::kBackground},
    {"CURSORTEXTFOREGROUND", &ColorScheme::CursorTextColor, ColorPart::kForeground},
    {"CURSORTEXTBACKGROUND", &ColorScheme::CursorTextColor, ColorPart::kBackground},
    {"TEXTFOREGROUND", &ColorScheme::TextColor, ColorPart::kForeground},
    {"TEXTBACKGROUND", &ColorScheme::TextColor, ColorPart::kBackground},
    {"CURSOUMARKEDTEXTFOREGROUND", &ColorScheme::CursorMarkedTextColor, ColorPart::kForeground},
    {"CURSORMARKEDTEXTBACKGROUND", &ColorScheme::CursorMarkedTextColor, ColorPart::kBackground},
    {"MARKEDTEXTFOREGROUND", &ColorScheme::MarkedTextColor, ColorPart::kForeground},
    {"MARKEDTEXTBACKGROUND", &ColorScheme::MarkedTextColor, ColorPart::kBackground},
    {"WINDOWBORDERFOREGROUND", &ColorScheme::WindowBorderColor, ColorPart::kForeground},
    {"WINDOWBORDERBACKGROUND", &ColorScheme::WindowBorderColor, ColorPart::kBackground},
    {"FRAGMENTMESSAGEFOREGROUND", &ColorScheme::FragmentMessageColor, ColorPart::kForeground},
    {"FRAGMENTMESSAGEBACKGROUND", &ColorScheme::FragmentMessageColor, ColorPart::kBackground},
}};

// Colour names 0..14; every other word is 15 (white).
inline constexpr std::array<const char*, 15> kColorNames{
    "BLACK", "BLUE",     "GREEN",      "CYAN",      "RED",      "MAGENTA",      "BROWN",  "LIGHTGRAY",
    "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA", "YELLOW"};

// Characters before the first blank; empty when there is no blank (or it
// comes first).
inline std::string_view FirstWordBeforeBlank(std::string_view s) {
  size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return {};
  return s.substr(0, blank);
}

// The block keyword of a block header: its first word, or the whole
// header when it has no blank, upper-cased.
inline PString BlockKeyword(std::string_view header) {
  size_t blank = header.find(' ');
  return UpperCase(blank == std::string_view::npos ? header : header.substr(0, blank));
}

// The number of columns 2 and 3 of a definition line.
inline int16_t LineNumber(std::string_view line) {
  if (line.size() < 2) return 0;
  return ParseNumber(line.substr(1, 2));
}

// The pattern of a definition line: the quoted text, cut to 80.
inline PString LinePatternText(std::string_view line) {
  return PString(QuotedText(line), kPatternCapacity);
}

// A prompt's mode: the number as 0..255 (the field holds at most 99;
// a negative number counts as 0).
inline uint8_t PromptMode(int16_t n) { return n < 0 ? 0 : static_cast<uint8_t>(std::min<int>(n, 255)); }

// The name of a header or code definition from the block's keyword line:
// everything after its first word and the blank that follows.
inline PString DefinitionName(std::string_view keyword_line) {
  return PString(ScanPattern(keyword_line, "%s %[^~]").view(), kPatternCapacity);
}

}  // namespace velk::config_internal
