// Findings about single pieces of VELK.CFG.
#include "config/config_lint.h"

#include <algorithm>

#include "text/scanner.h"
#include "text/strings.h"

namespace velk {

namespace {

using Kind = PatternElement::Kind;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string ElementText(std::string_view pattern, const PatternElement& e) {
  return std::string(pattern.substr(e.begin, e.end - e.begin));
}

// A pattern element that, unbounded, leaves the text at a place whose
// character it would not take (or at the end): what may follow it.
// Gives the finding when `next` can never match there.
std::string NeverAfter(std::string_view pattern, const PatternElement& e, const PatternElement& next) {
  const std::string what = Quoted(ElementText(pattern, e));
  const std::string follower = Quoted(next.kind == Kind::kLiteral ? std::string(1, pattern[next.begin])
                                                                  : ElementText(pattern, next));
  if (e.kind == Kind::kToken && e.width == 0) {
    // A token runs to the next blank or the end of the line.
    const bool never = (next.kind == Kind::kLiteral && pattern[next.begin] != ' ') ||
                       (next.kind == Kind::kSet && !next.takes[' ']);
    if (never) {
      return "kann nie passen: nach " + what + " steht im Text ein Leerzeichen oder das Zeilenende, nie " +
             follower;
    }
  }
  if (e.kind == Kind::kSet && e.width == 0) {
    // A set takes the longest run: the character after it is none it takes.
    bool never = false;
    if (next.kind == Kind::kLiteral) never = e.takes[static_cast<uint8_t>(pattern[next.begin])];
    if (next.kind == Kind::kSet) never = (next.takes & ~e.takes).none();
    if (never) {
      return "kann nie passen: " + follower + " kann nicht auf " + what +
             " folgen, das diese Zeichen selbst nimmt";
    }
  }
  return {};
}

}  // namespace

int EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: three rows of the table are enough.
  const size_t n = a.size();
  const size_t m = b.size();
  std::vector<int> before(m + 1), prev(m + 1), row(m + 1);
  for (size_t j = 0; j <= m; ++j) prev[j] = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i) {
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    before.swap(prev);
    prev.swap(row);
  }
  return prev[m];
}

std::string NearestWord(std::string_view word, const std::vector<std::string_view>& known) {
  std::string best;
  int best_distance = 3;
  for (std::string_view k : known) {
    const int d = EditDistance(word, k);
    if (d < best_distance && 2 * d < static_cast<int>(word.size())) {
      best_distance = d;
      best = std::string(k);
    }
  }
  return best;
}

std::vector<LintFinding> LintPattern(std::string_view pattern) {
  std::vector<LintFinding> out;
  const std::vector<PatternElement> elements = PatternElements(pattern);
  for (size_t i = 0; i < elements.size(); ++i) {
    const PatternElement& e = elements[i];
    const std::string text = ElementText(pattern, e);
    switch (e.kind) {
      case Kind::kUnknown: {
        const std::string c(1, pattern[e.end]);
        if (c == "m" || c == "M") {
          out.push_back({true, "nur das erste \"%m\" oder \"%M\" steht f\x81r das Rufzeichen; hier wirkt " +
                                   Quoted(text + c) + " wie das Zeichen " + Quoted(c)});
        } else {
          out.push_back({true, Quoted(text + c) + " ist keine Umwandlung (%s, %x, %d, %[...]); es wirkt wie das Zeichen " +
                                   Quoted(c)});
        }
        break;
      }
      case Kind::kUnfinished:
        if (text.find('[') != std::string::npos) {
          out.push_back({true, Quoted(text) + ": die Menge ist nicht mit \"]\" geschlossen; das Muster endet davor"});
        } else {
          out.push_back({true, "das Muster endet mitten in der Umwandlung " + Quoted(text)});
        }
        break;
      case Kind::kSet:
        if (e.takes.none()) out.push_back({false, "kann nie passen: " + Quoted(text) + " nimmt kein Zeichen"});
        break;
      default:
        break;
    }
    if (i + 1 < elements.size()) {
      std::string never = NeverAfter(pattern, e, elements[i + 1]);
      if (!never.empty()) out.push_back({false, std::move(never)});
    }
  }
  return out;
}

std::vector<LintFinding> LintTemplate(std::string_view tmpl, bool multi) {
  std::vector<LintFinding> out;
  // The directives as the two FormatOne steps find them: the first one,
  // then the first one after it.
  int directives = 0;
  size_t at = 0;
  while (directives < 2) {
    const size_t pct = tmpl.find('%', at);
    if (pct == std::string_view::npos) break;
    size_t i = pct + 1;
    while (i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9') ++i;
    if (i >= tmpl.size()) {
      out.push_back({true, Quoted(tmpl.substr(pct)) + " am Ende ist keine Angabe; der Name bleibt ab dort, wie er ist"});
      return out;
    }
    const char k = UpCase(tmpl[i]);
    if (k != 'S' && k != 'D' && k != 'X') {
      out.push_back({true, Quoted(tmpl.substr(pct, i + 1 - pct)) +
                               " ist keine Angabe (%s, %d, %x); der Name bleibt ab dort, wie er ist"});
      return out;
    }
    ++directives;
    at = i + 1;
  }
  if (multi && directives < 2) {
    out.push_back({true, "keine zweite Angabe f\x81r die Teilnummer: alle Teile bek\x84men denselben Namen"});
  }
  return out;
}

}  // namespace velk
