// Judging VELK.CFG while it is read: the reader's checks of key lines,
// blocks and definitions ("velk CHECK").  None of this runs in a normal
// start, which sets no diagnostics sink.
#include <algorithm>
#include <string>
#include <vector>

#include "config/config_lint.h"
#include "config/config_reader.h"
#include "config/config_reader_internal.h"
#include "text/scanner.h"
#include "text/strings.h"

namespace velk {

using namespace config_internal;

namespace {

using Severity = ConfigDiagnostic::Severity;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string LineText(int line) { return "Zeile " + std::to_string(line); }

std::string LineDigits(int n) { return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); }

template <size_t N>
std::vector<std::string_view> Words(const std::array<std::string_view, N>& words) {
  return {words.begin(), words.end()};
}

std::vector<std::string_view> AllKeyWords() {
  std::vector<std::string_view> words = Words(kKeys);
  words.insert(words.end(), kBlockKeywords.begin(), kBlockKeywords.end());
  return words;
}

// text, and the known word nearest to word when there is one.
std::string WithNearest(std::string text, std::string_view word, const std::vector<std::string_view>& known) {
  const std::string nearest = NearestWord(word, known);
  if (!nearest.empty()) text += " (gemeint ist wohl " + nearest + ")";
  return text;
}

bool IsBlockKeyword(std::string_view word) {
  return std::find(kBlockKeywords.begin(), kBlockKeywords.end(), word) != kBlockKeywords.end();
}

bool IsOnOffKey(std::string_view key) {
  return key == "BEEP" || key == "MOUSE" || key == "DELETE-A" || key == "DELETE-X" || key == "DELETE-M" ||
         key == "MONITORMYCALLEXCLUDE";
}

// The longest value a path key may have (0: not a path key): GENPATH and
// INDEXPATH leave room for the names below them.
size_t PathCapacity(std::string_view key) {
  const DirectoryKey* k = FindDirectoryKey(key);
  return k == nullptr ? 0 : k->capacity;
}

size_t QuoteCount(std::string_view line) { return static_cast<size_t>(std::count(line.begin(), line.end(), '"')); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The literal characters a pattern's matches begin with, as written (up to
// its first "~" or "%").
std::string_view WrittenPrefix(std::string_view pattern) {
  return pattern.substr(0, std::min(pattern.find_first_of("~%"), pattern.size()));
}

// What a definition line's letter takes.
struct LetterRule {
  char letter;
  bool number;   // columns 2 and 3 hold a number
  bool offset;   // ... which is a line of the ten-line window
  bool pattern;  // a quoted pattern follows
  bool file_name_template;
  bool adds;     // each line adds an entry (others replace the one before)
  bool needs_characters;  // an empty pattern here misfiles (not just "ok")
};

constexpr LetterRule kPromptLetters[] = {{'P', true, false, true, false, true, true}};
constexpr LetterRule kHeaderLetters[] = {
    {'Q', true, true, true, false, false, true},   {'H', true, true, true, false, true, false},
    {'P', true, false, true, false, true, true},   {'L', true, false, false, false, false, false},
    {'N', true, true, true, false, false, false},  {'B', true, true, true, false, false, true},
    {'S', true, true, true, false, false, false},  {'D', true, true, true, false, false, false},
    {'T', true, false, false, false, false, false},
};
constexpr LetterRule kCodeLetters[] = {
    {'Q', true, true, true, false, false, true},   {'F', true, true, true, false, true, false},
    {'L', true, false, false, false, false, false}, {'I', true, false, false, false, false, false},
    {'T', true, false, false, false, false, false}, {'N', true, true, true, false, false, false},
    {'P', true, true, true, false, false, false},  {'O', true, true, true, false, false, false},
    {'1', false, false, false, true, false, true}, {'2', false, false, false, true, false, true},
    {'E', false, false, true, false, false, true},
};

template <size_t N>
const LetterRule* FindLetter(const LetterRule (&rules)[N], char letter) {
  for (const LetterRule& r : rules) {
    if (r.letter == letter) return &r;
  }
  return nullptr;
}

template <size_t N>
std::string LetterList(const LetterRule (&rules)[N]) {
  std::string list;
  for (const LetterRule& r : rules) list += (list.empty() ? "" : ", ") + std::string(1, r.letter);
  return list;
}

// The first definition before table[index] that recognises the same
// lines (the same identifying line and further conditions): the one that
// then always wins.
template <typename Definition>
const Definition* EarlierAlike(const std::vector<Definition>& table, size_t index) {
  const Definition& d = table[index];
  auto same_lines = [](const LinePattern& x, const LinePattern& y) { return x.Line == y.Line && x.Pattern == y.Pattern; };
  for (size_t k = 0; k < index; ++k) {
    const Definition& e = table[k];
    if (e.IdLine == d.IdLine && e.IdPattern == d.IdPattern &&
        std::equal(e.MatchLines.begin(), e.MatchLines.end(), d.MatchLines.begin(), d.MatchLines.end(), same_lines)) {
      return &e;
    }
  }
  return nullptr;
}

}  // namespace

void ConfigReader::Report(int line, Severity severity, std::string text) {
  context_.diagnostics(ConfigDiagnostic{line, severity, std::move(text)});
}

void ConfigReader::FlushPending() {
  if (!pending_) return;
  context_.diagnostics(*pending_);
  pending_.reset();
}

void ConfigReader::Finish() {
  if (!checking()) return;
  FlushPending();
  if (open_brace_line_ != 0) {
    Report(open_brace_line_, Severity::kError,
           "der Block ist nicht mit \"}\" geschlossen: alle Zeilen bis zum Ende der Datei geh\x94ren zu ihm");
    FinishDefinition();
    open_brace_line_ = 0;
  }
  CheckMyCall();
}

void ConfigReader::CheckMyCall() {
  if (config_.settings.MyCall != kPlaceholderCall) return;
  const int at = KeyLineNumber("MYCALL");
  if (at == 0) {
    Report(0, Severity::kError,
           "MYCALL fehlt: VELK zeigt nur einen Hinweis, bis dort das eigene Rufzeichen steht");
  } else {
    Report(at, Severity::kError,
           std::string("MYCALL ist noch der Platzhalter ") + kPlaceholderCall +
               ": VELK zeigt nur einen Hinweis, bis hier das eigene Rufzeichen steht");
  }
}

void ConfigReader::CheckStructure(const PString& line) {
  if (line == "{") {
    pending_.reset();  // the line before is this block's keyword line
    if (open_brace_line_ != 0) {
      Report(open_brace_line_, Severity::kError,
             "der Block ist nicht mit \"}\" geschlossen: bis " + LineText(line_number_) + " geh\x94rt alles zu ihm");
      FinishDefinition();
    }
    open_brace_line_ = line_number_;
    const PString keyword = BlockKeyword(previous_.view());
    if (keyword.empty()) {
      Error("vor \"{\" steht keine Zeile mit dem Namen des Blocks: die Zeilen bis \"}\" werden als "
            "Schl\x81sselzeilen gelesen");
    } else if (!IsBlockKeyword(keyword.view())) {
      Report(previous_line_, Severity::kError,
             WithNearest("unbekannter Block " + Quoted(keyword.view()) + ": seine Zeilen bis \"}\" werden nicht gelesen",
                         keyword.view(), Words(kBlockKeywords)));
    }
    return;
  }
  FlushPending();
  if (line == "}") {
    if (open_brace_line_ == 0) {
      Warning("\"}\" schlie\xE1t keinen Block");
    } else {
      FinishDefinition();
      open_brace_line_ = 0;
    }
  }
}

void ConfigReader::CheckKeyLine(const PString& key, const PString& line) {
  const std::string_view l = line.view();
  if (key.empty()) {
    // "}" ends a block, "{" is judged as the block's start; an empty line
    // or blanks say nothing.
    if (line == "}" || line == "{" || l.find_first_not_of(' ') == std::string_view::npos) return;
    // The word the line begins with.
    size_t n = 0;
    while (n < l.size() && (IsDigit(l[n]) || l[n] == '-' || (UpCase(l[n]) >= 'A' && UpCase(l[n]) <= 'Z'))) ++n;
    const PString word = UpperCase(l.substr(0, n));
    std::string text;
    if (l[0] == ' ') {
      text = "die Zeile beginnt mit einem Leerzeichen und wird nicht gelesen";
    } else if (IsBlockKeyword(word.view()) && n == l.size()) {
      text = "auf " + word.str() + " folgt keine Zeile \"{\": der Block wird nicht gelesen";
    } else if (std::find(kKeys.begin(), kKeys.end(), word.view()) != kKeys.end()) {
      text = "zwischen " + word.str() + " und dem Wert muss ein Leerzeichen stehen: die Zeile wird nicht gelesen";
    } else {
      text = WithNearest("keine Schl\x81sselzeile (Schl\x81ssel, Leerzeichen, Wert in Anf\x81hrungszeichen): die Zeile "
                         "wird nicht gelesen",
                         word.view(), AllKeyWords());
    }
    // Perhaps a block's keyword line: the next line tells.
    pending_ = ConfigDiagnostic{line_number_, Severity::kError, std::move(text)};
    return;
  }
  if (std::find(kKeys.begin(), kKeys.end(), key.view()) == kKeys.end()) {
    std::string text = IsBlockKeyword(key.view())
                           ? "auf " + Quoted(l) + " folgt keine Zeile \"{\": der Block wird nicht gelesen"
                           : WithNearest("unbekannter Schl\x81ssel " + key.str() + ": die Zeile wird nicht gelesen",
                                         key.view(), Words(kKeys));
    pending_ = ConfigDiagnostic{line_number_, Severity::kError, std::move(text)};
    return;
  }

  const std::string k = key.str();
  if (QuoteCount(l) < 2) {
    Error(k + ": der Wert steht nicht zwischen Anf\x81hrungszeichen und gilt als leer");
  } else if (IsOnOffKey(k)) {
    const PString value = UpperCase(QuotedText(l));
    if (value != "ON" && value != "OFF") {
      const bool on = ParseOnOff(value.view(), true);
      const bool off = !ParseOnOff(value.view(), false);
      std::string effect = on == off ? "die Einstellung bleibt, wie sie war" : (on ? "es gilt ON" : "es gilt OFF");
      Error(k + " " + Quoted(value.view()) + ": erlaubt sind \"ON\" und \"OFF\"; " + effect);
    }
  } else if (k == "RESOLOUTION") {
    const PString value = UpperCase(QuotedText(l));
    if (value != "LOW" && value != "HIGH" && value != "AUTO") {
      Error(k + " " + Quoted(value.view()) + ": erlaubt sind \"LOW\", \"HIGH\" und \"AUTO\"; es gilt LOW");
    }
  } else if (k == "MONITORIDLETIME") {
    const std::string_view value = QuotedText(l);
    if (ParseSeconds(value, -1) < 0) {
      Error(k + " " + Quoted(value) + ": erlaubt ist eine Zahl von Sekunden (0: kein Ende nach Ruhezeit); "
                "die Einstellung bleibt, wie sie war");
    }
  } else if (k == "MYCALL") {
    if (QuotedText(l).empty()) Error("MYCALL ist leer: es gibt kein eigenes Rufzeichen");
  } else if (const size_t capacity = PathCapacity(k); capacity != 0) {
    const PString value = UpperCase(QuotedText(l));
    const std::string_view v = value.view();
    if (v.empty()) {
      Error(k + " ist leer");
    } else if (v.back() != '\\' && v.back() != '/') {
      Warning(k + " endet nicht mit \"\\\": VELK setzt es an");
    } else if (v.size() > capacity) {
      Error(k + " ist l\x84nger als " + std::to_string(capacity) +
            " Zeichen: die Namen darunter passten nicht in 255 Zeichen, VELK legt dort nichts ab");
    }
  }
  if (const int before = KeyLineNumber(k); before != 0) {
    Warning(k + " steht schon in " + LineText(before) + "; es gilt der Wert dieser Zeile");
  }
}

void ConfigReader::CheckColorsLine(const PString& line) {
  if (line == "{" || line.view().find_first_not_of(' ') == std::string_view::npos) return;
  const PString up = UpperCase(line);
  const std::string_view key = FirstWordBeforeBlank(up);
  if (key.empty()) {
    Error("keine Farbzeile (Schl\x81ssel, ein beliebiges Wort, Farbe): die Zeile wird nicht gelesen");
    return;
  }
  std::vector<std::string_view> keys;
  for (const ColorKey& k : kColorKeys) keys.emplace_back(k.key);
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    Error(WithNearest("unbekannter Farbschl\x81ssel " + std::string(key) + ": die Zeile wird nicht gelesen", key,
                      keys));
    return;
  }
  const PString colour = ScanPattern(up, "%s%s%s");
  if (colour == kScanOk) {
    Error(std::string(key) + ": die Farbe fehlt; eine Farbzeile hat drei W\x94rter (" + std::string(key) +
          " = YELLOW), so gilt WHITE");
  } else if (ColorNumber(colour.view()) == 15 && colour != "WHITE") {
    std::vector<std::string_view> names(kColorNames.begin(), kColorNames.end());
    names.emplace_back("WHITE");
    Error(WithNearest("unbekannte Farbe " + colour.str() + ": es gilt WHITE", colour.view(), names));
  }
}

void ConfigReader::CheckMonthsLine(const PString& line) {
  if (line == "{" || line.view().find_first_not_of(' ') == std::string_view::npos) return;
  const int n = ParseNumber(ScanPattern(line, "%s"));
  if (n < 1 || n > 12) {
    Error("keine Monatszeile: sie beginnt mit der Nummer des Monats (1 bis 12) und wird nicht gelesen");
  } else if (QuoteCount(line.view()) < 2) {
    Error("Monat " + std::to_string(n) + ": die Namen stehen nicht zwischen Anf\x81hrungszeichen");
  }
}

bool ConfigReader::CheckDefinitionLine(char block, const PString& line) {
  if (line.empty() || line == "{") return true;
  const std::string_view l = line.view();
  const char letter = UpCase(l[0]);
  const LetterRule* rule = nullptr;
  std::string block_name;
  std::string letters;
  switch (block) {
    case 'P':
      rule = FindLetter(kPromptLetters, letter);
      block_name = "PROMPTS";
      letters = LetterList(kPromptLetters);
      break;
    case 'H':
      rule = FindLetter(kHeaderLetters, letter);
      block_name = "HEADER";
      letters = LetterList(kHeaderLetters);
      break;
    default:
      rule = FindLetter(kCodeLetters, letter);
      block_name = "CODE";
      letters = LetterList(kCodeLetters);
      break;
  }
  if (rule == nullptr) {
    if (l[0] == ' ') {
      Error("die Zeile beginnt mit einem Leerzeichen: im " + block_name + "-Block wird sie nicht gelesen");
    } else if (l.find_first_not_of(' ') != std::string_view::npos) {
      Error("unbekannter Buchstabe " + Quoted(l.substr(0, 1)) + " im " + block_name + "-Block (" + letters +
            "): die Zeile wird nicht gelesen");
    }
    return false;
  }

  const std::string name(1, letter);
  if (rule->number) {
    const int number = LineNumber(l);
    const bool two_digits = l.size() >= 3 && (IsDigit(l[1]) || l[1] == ' ') && IsDigit(l[2]);
    const bool last_digit = l.size() == 2 && IsDigit(l[1]);
    if (!two_digits && !last_digit) {
      Error(Quoted(l.substr(0, std::min<size_t>(l.size(), 3))) + ": nach " + name +
            " stehen zwei Ziffern (" + name + "01); so gilt " + name + LineDigits(number));
    } else if (rule->offset && !LineInWindow(number)) {
      Error(name + LineDigits(number) + ": VELK sieht nur die Zeilen 00 bis 09; Zeile " + LineDigits(number) +
            " gilt als leer");
    }
    if (block == 'H' && letter == 'T' && (number < 0 || number > 3)) {
      Warning(name + LineDigits(number) + ": es gibt nur die Datumsformen T00 bis T03; so gibt es kein Datum");
    }
  }
  if (rule->pattern || rule->file_name_template) {
    const std::string_view quoted = QuotedText(l);
    const std::string what = rule->pattern ? "Muster" : "Dateiname";
    if (QuoteCount(l) < 2 || quoted.empty()) {
      std::string text = QuoteCount(l) < 2 ? "kein " + what + " in Anf\x81hrungszeichen" : "das " + what + " ist leer";
      if (rule->pattern) text += QuoteCount(l) < 2 ? ": ein leeres Muster passt auf jede Zeile" : " und passt auf jede Zeile";
      Report(line_number_, rule->needs_characters ? Severity::kError : Severity::kWarning, std::move(text));
    } else if (quoted.size() > kPatternCapacity) {
      Error("das " + what + " ist l\x84nger als 80 Zeichen: VELK nimmt nur " +
            Quoted(quoted.substr(0, kPatternCapacity)));
    }
    const PString text = LinePatternText(l);
    const std::vector<LintFinding> findings =
        rule->pattern ? LintPattern(text.view()) : LintTemplate(text.view(), letter == '2');
    for (const LintFinding& f : findings) {
      Report(line_number_, f.error ? Severity::kError : Severity::kWarning, f.text);
    }
  }
  if (block != 'P') {
    if (!rule->adds) {
      if (auto it = letter_lines_.find(letter); it != letter_lines_.end()) {
        Warning(name + " steht schon in " + LineText(it->second) + "; es gilt diese Zeile");
      }
    }
    letter_lines_[letter] = line_number_;
  }
  return true;
}

void ConfigReader::CheckPrompt(const PromptDefinition& p, const std::vector<PromptDefinition>& earlier) {
  for (const PromptDefinition& e : earlier) {
    if (e.Mode == p.Mode && e.Pattern == p.Pattern) {
      Warning("derselbe Prompt steht schon in " + LineText(e.SourceLine) + ": diese Zeile \x84ndert nichts");
      break;
    }
  }
  const std::string_view macro = context_.scanner != nullptr ? context_.scanner->CallMacro.view() : "";
  if (!p.Pattern.empty() && Matched(ScanPattern("", p.Pattern.view(), macro))) {
    Warning("der Prompt passt auf jede leere Zeile: jede leere Zeile beendet die Nachricht");
  }
}

void ConfigReader::FinishDefinition() {
  if (open_definition_ == 'H' && !config_.definitions.HeaderTable.empty()) {
    CheckHeaderDefinition(config_.definitions.HeaderTable.back(), config_.definitions.HeaderTable.size() - 1);
  } else if (open_definition_ == 'C' && !config_.definitions.CodeTable.empty()) {
    CheckCodeDefinition(config_.definitions.CodeTable.back(), config_.definitions.CodeTable.size() - 1);
  }
  open_definition_ = 0;
  letter_lines_.clear();
}

void ConfigReader::CheckHeaderDefinition(const HeaderDefinition& h, size_t index) {
  const int at = h.SourceLine;
  const std::string name = "HEADER " + h.Name.str();
  auto has = [this](char c) { return letter_lines_.count(c) != 0; };
  if (!has('Q')) Report(at, Severity::kError, name + " hat keine Q-Zeile: jede Zeile beg\x84nne eine Nachricht");
  if (!has('B')) {
    Report(at, Severity::kError, name + " hat keine B-Zeile: jede Nachricht k\x84me in die Rubrik OK");
  }
  if (!has('N')) Report(at, Severity::kWarning, name + " hat keine N-Zeile: jeder Betreff hie\xE1" "e \"ok\"");
  if (!has('S')) Report(at, Severity::kWarning, name + " hat keine S-Zeile: jeder Absender hie\xE1" "e \"ok\"");
  if (!has('D')) Report(at, Severity::kWarning, name + " hat keine D-Zeile: keine Nachricht bek\x84me ein Datum");

  // The identifying line and the further conditions: two that look at the
  // same line must be able to begin alike.
  struct Condition {
    int16_t line;
    std::string_view prefix;
    std::string what;  // "Q (Zeile 52)"
    int source;
  };
  std::vector<Condition> conditions;
  if (has('Q')) {
    conditions.push_back({h.IdLine, WrittenPrefix(h.IdPattern.view()), "Q (" + LineText(letter_lines_['Q']) + ")",
                          letter_lines_['Q']});
  }
  for (const LinePattern& m : h.MatchLines) {
    conditions.push_back({m.Line, WrittenPrefix(m.Pattern.view()), "H (" + LineText(m.SourceLine) + ")", m.SourceLine});
  }
  for (size_t j = 1; j < conditions.size(); ++j) {
    for (size_t i = 0; i < j; ++i) {
      const Condition& a = conditions[i];
      const Condition& b = conditions[j];
      if (a.line != b.line || a.prefix.starts_with(b.prefix) || b.prefix.starts_with(a.prefix)) continue;
      Report(b.source, Severity::kWarning,
             "kann nie zusammen mit " + a.what + " passen: beide pr\x81" "fen Zeile " + LineDigits(a.line) +
                 ", die nicht zugleich mit " + Quoted(a.prefix) + " und mit " + Quoted(b.prefix) + " beginnen kann");
      break;
    }
  }
  const std::string_view macro = context_.scanner != nullptr ? context_.scanner->CallMacro.view() : "";
  if (has('Q') && h.MatchLines.empty() && !h.IdPattern.empty() &&
      Matched(ScanPattern("", h.IdPattern.view(), macro))) {
    Report(letter_lines_['Q'], Severity::kWarning,
           "das Muster passt auf jede leere Zeile: jede leere Zeile beg\x84nne eine Nachricht");
  }

  if (const HeaderDefinition* g = EarlierAlike(config_.definitions.HeaderTable, index)) {
    Report(at, Severity::kWarning,
           name + " erkennt dieselben Zeilen wie HEADER " + g->Name.str() + " (" + LineText(g->SourceLine) +
               ") davor: es wird nie benutzt");
  }
}

void ConfigReader::CheckCodeDefinition(const CodeDefinition& c, size_t index) {
  const int at = c.SourceLine;
  const std::string name = "CODE " + c.Name.str();
  auto has = [this](char l) { return letter_lines_.count(l) != 0; };
  if (!has('Q')) Report(at, Severity::kError, name + " hat keine Q-Zeile: jede Zeile beg\x84nne einen Code");
  if (!has('E')) {
    Report(at, Severity::kError, name + " hat keine E-Zeile: ein leeres Muster beendet jeden Code in seiner ersten Zeile");
  }
  if (!has('1')) {
    Report(at, Severity::kError, name + " hat keine 1-Zeile: ein Code aus einem Teil bek\x84me keinen Dateinamen");
  }
  if (!has('2') && (has('O') || has('P') || c.Increment == 1)) {
    Report(at, Severity::kError,
           name + " hat keine 2-Zeile: die Teile eines Codes (und mit I01 jede weitere Kopie) bek\x84men keinen "
                  "Dateinamen");
  }
  if (!has('N')) Report(at, Severity::kWarning, name + " hat keine N-Zeile: jede Datei hie\xE1" "e nach \"ok\"");
  if (const CodeDefinition* g = EarlierAlike(config_.definitions.CodeTable, index)) {
    Report(at, Severity::kWarning,
           name + " erkennt dieselben Zeilen wie CODE " + g->Name.str() + " (" + LineText(g->SourceLine) +
               ") davor: es wird nie benutzt");
  }
}

}  // namespace velk
