// Findings about single pieces of VELK.CFG, as "velk CHECK" reports them:
// the known word nearest to a mistyped one, and what a pattern or a code
// file name template holds that cannot work as meant.
//
// Words used here.  A finding is an error when VELK would misread the
// piece (a conversion that does nothing, a pattern cut short), a warning
// when the piece works as written but cannot be what was meant (a pattern
// that no line can ever match).  Texts are CP437.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk {

struct LintFinding {
  bool error = true;  // false: a warning
  std::string text;
};

/// The number of single edits (a character inserted, deleted or replaced,
/// two neighbours swapped) that turn a into b.
int EditDistance(std::string_view a, std::string_view b);

/// The known word nearest to word, when it is near enough to be the one
/// meant: at most two edits, and fewer than half of word's length (the
/// first of equally near ones).  Empty when none is.
std::string NearestWord(std::string_view word, const std::vector<std::string_view>& known);

/// What a pattern of the scanner's language holds that cannot work:
/// conversions that name none ("%q", a second "%M"), a pattern ending
/// inside a conversion or a set without "]" (errors); elements that can
/// never match after the one before them, and sets that take nothing
/// (warnings).
std::vector<LintFinding> LintPattern(std::string_view pattern);

/// What a code file name template holds that cannot work: a directive
/// with another letter than s, d or x, or a "%" at its end (the template
/// then stays as it is from there on).  A template for codes of several
/// parts (multi true) also needs a second directive for the part number,
/// or every part would get the same name.
std::vector<LintFinding> LintTemplate(std::string_view tmpl, bool multi);

}  // namespace velk
