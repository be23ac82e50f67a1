// The definitions VELK.CFG teaches: BBS prompts, BBS headers and coder
// blocks, each a set of patterns at line offsets of a ten-line window.
// Filled in file order while the configuration is read, read-only after.
//
// Line offsets are 0-based from the first line of the header or code
// block; the two-character number field of a definition line can give
// -9..99.  The reader keeps every value as written.  Offsets outside 0..9
// cannot index the ten-line window: users of the definitions must treat
// such a line as empty, so it never matches a pattern that needs
// characters (an empty pattern still matches it, as it matches an empty
// line); LineInWindow tells them apart.
//
// Each definition keeps the VELK.CFG line it was read from (1-based; 0
// when it was made otherwise), so checks and explanations can name it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pstring.h"
#include "text/line_window.h"

namespace velk {

inline constexpr size_t kPatternCapacity = 80;

inline constexpr int kMaxPrompts = 50;
inline constexpr int kMaxHeaders = 50;
inline constexpr int kMaxCodes = 25;
inline constexpr int kMaxHeaderMatchLines = 10;
inline constexpr int kMaxHeaderPrompts = 10;
inline constexpr int kMaxCodeMatchLines = 4;

/// Whether a line offset indexes the ten-line window (0..9).
inline constexpr bool LineInWindow(int line) { return line >= 0 && line < kWindowLines; }

// Heap bytes each entry holds, counted against the heap account when the
// reader makes it (the records' sizes with 80-character patterns).
inline constexpr int64_t kPromptDefinitionBytes = 82;
inline constexpr int64_t kLinePatternBytes = 83;
inline constexpr int64_t kHeaderDefinitionBytes = 512;
inline constexpr int64_t kCodeDefinitionBytes = 668;

struct PromptDefinition {
  uint8_t Mode = 0;   // 1: the matching line is replaced by the capture;
                      // a negative number in the file gives 0
  PString Pattern;    // 80
  int SourceLine = 0; // its P line
};

struct LinePattern {
  int16_t Line = 0;
  PString Pattern;    // 80
  int SourceLine = 0; // its H or F line
};

struct HeaderDefinition {
  PString Name;                          // 80, from the keyword line
  int SourceLine = 0;                    // the keyword line (HEADER <name>)
  int16_t IdLine = 0;                    // Q
  PString IdPattern;
  std::vector<PromptDefinition> Prompts; // P, up to 10 (PromptCount = size)
  int16_t ShowLines = 0;                 // L
  std::vector<LinePattern> MatchLines;   // H, up to 10 (MatchCount = size)
  int16_t TitleLine = 0;                 // N
  PString TitlePattern;
  int16_t BoardLine = 0;                 // B
  PString BoardPattern;
  int16_t SenderLine = 0;                // S
  PString SenderPattern;
  int16_t DateLine = 0;                  // D
  PString DatePattern;
  int16_t DateForm = 0;                  // T, 0..3

  int PromptCount() const { return static_cast<int>(Prompts.size()); }
  int MatchCount() const { return static_cast<int>(MatchLines.size()); }
};

struct CodeDefinition {
  PString Name;                          // 80
  int SourceLine = 0;                    // the keyword line (CODE <name>)
  int16_t IdLine = 0;                    // Q
  PString IdPattern;
  int16_t ShowLines = 0;                 // L
  std::vector<LinePattern> MatchLines;   // F, up to 4
  int16_t NameLine = 0;                  // N
  PString NamePattern;
  int16_t PartLine = 0;                  // P
  PString PartPattern;
  int16_t TotalLine = 0;                 // O
  PString TotalPattern;
  PString SingleTemplate;                // 1
  PString MultiTemplate;                 // 2
  PString EndPattern;                    // E
  int16_t Increment = 0;                 // I
  int16_t EndMode = 0;                   // T

  int MatchCount() const { return static_cast<int>(MatchLines.size()); }
};

/// The three tables, entries in file order (entry 1 is index 0).
struct Definitions {
  std::vector<PromptDefinition> PromptTable;
  std::vector<HeaderDefinition> HeaderTable;
  std::vector<CodeDefinition> CodeTable;
};

}  // namespace velk
