// The explanation of a filing or splitting run ("/EXPLAIN").
#include "app/explain.h"

#include <algorithm>

#include "boards/board_store.h"
#include "text/strings.h"

namespace velk {

namespace {

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A line of the capture as shown: quoted, long ones cut.
std::string Shown(std::string_view text) {
  constexpr size_t kShown = 60;
  if (text.size() <= kShown) return Quoted(text);
  return Quoted(std::string(text.substr(0, kShown)) + "...");
}

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// A definition letter with its line number as written: "Q00", "H12".
std::string Letter(char letter, int line) {
  return std::string(1, letter) + (line >= 0 && line < 10 ? "0" : "") + std::to_string(line);
}

}  // namespace

std::string HowItFails(std::string_view text, std::string_view pattern, std::string_view call_macro, bool near_only) {
  const ScanTrace t = TraceScan(text, pattern, call_macro);
  if (Matched(t.result)) return {};
  const std::string_view p = t.pattern.view();
  const std::vector<PatternElement> elements = PatternElements(p, /*macro=*/false);
  const auto first = std::find_if(elements.begin(), elements.end(),
                                  [](const PatternElement& e) { return e.kind == PatternElement::Kind::kLiteral; });
  // Came close: the first literal run was passed before it failed.
  if (near_only && (first == elements.end() || t.failed_at < first->end)) return {};
  for (const PatternElement& e : elements) {
    if (t.failed_at < e.begin || t.failed_at >= e.end) continue;
    const size_t from = e.kind == PatternElement::Kind::kLiteral ? t.failed_at : e.begin;
    return "scheitert an " + Quoted(p.substr(from, e.end - from)) + " (Zeichen " + std::to_string(t.failed_at + 1) +
           " des Musters)";
  }
  return "scheitert am Ende des Musters";
}

ExtractionExplainer::ExtractionExplainer(const Definitions& definitions, const MonthNames& months,
                                         const Scanner& scanner, bool near_misses, LineOut out)
    : definitions_(definitions), months_(months), scanner_(scanner), near_misses_(near_misses), out_(std::move(out)) {}

std::string ExtractionExplainer::HeaderName(size_t k) const {
  const HeaderDefinition& h = definitions_.HeaderTable[k];
  return "HEADER " + h.Name.str() + " (Nr. " + std::to_string(k + 1) + ", VELK.CFG:" + std::to_string(h.SourceLine) + ")";
}

const PromptDefinition& ExtractionExplainer::Prompt(int header, size_t prompt) const {
  if (header < 0) return definitions_.PromptTable[prompt];
  return definitions_.HeaderTable[static_cast<size_t>(header)].Prompts[prompt];
}

std::string ExtractionExplainer::PromptName(int header, size_t prompt) const {
  const PromptDefinition& p = Prompt(header, prompt);
  std::string whose = header < 0 ? "der PROMPTS"
                                 : "von HEADER " + definitions_.HeaderTable[static_cast<size_t>(header)].Name.str();
  return "Prompt " + std::to_string(prompt + 1) + " " + whose + " (VELK.CFG:" + std::to_string(p.SourceLine) + ") " +
         Quoted(p.Pattern.view());
}

void ExtractionExplainer::CaptureBegins(const PString& capture_file, const PString& call) {
  ++captures_;
  capture_mails_ = 0;
  out_(capture_file.str() + " (CALL " + call.str() + ")");
}

void ExtractionExplainer::CaptureEnds(int64_t lines, const std::string& rest_path) {
  std::string line = "  " + Plural(capture_mails_, "Nachricht", "Nachrichten") + " in " +
                     std::to_string(lines) + " Zeilen";
  if (!rest_path.empty()) line += "; die zur\x81" "ckgestellten kommen in " + rest_path;
  out_(line);
}

void ExtractionExplainer::PromptFits(int64_t line, int header, size_t prompt, bool ends_mail) {
  last_prompt_header_ = header;
  last_prompt_ = prompt;
  if (near_misses_ && !ends_mail) {
    out_("Zeile " + std::to_string(line) + ": " + PromptName(header, prompt) + " passt (keine Nachricht offen)");
  }
}

void ExtractionExplainer::PromptMissed(int64_t line, int header, size_t prompt, const PString& text) {
  if (!near_misses_) return;
  const std::string miss =
      HowItFails(text.view(), Prompt(header, prompt).Pattern.view(), scanner_.CallMacro.view(), /*near_only=*/true);
  if (miss.empty()) return;
  out_("Zeile " + std::to_string(line) + ": knapp daneben: " + PromptName(header, prompt) + " auf " + Shown(text.view()) +
       ": " + miss);
}

void ExtractionExplainer::HeaderMissed(int64_t line, size_t k, int match_line, const PString& text) {
  if (!near_misses_) return;
  const HeaderDefinition& h = definitions_.HeaderTable[k];
  const bool id = match_line < 0;
  const PString& pattern = id ? h.IdPattern : h.MatchLines[static_cast<size_t>(match_line)].Pattern;
  const int offset = id ? h.IdLine : h.MatchLines[static_cast<size_t>(match_line)].Line;
  // A further condition that fails comes close: the Q line matched.
  const std::string miss = HowItFails(text.view(), pattern.view(), scanner_.CallMacro.view(), /*near_only=*/id);
  if (miss.empty()) return;
  out_("Zeile " + std::to_string(line) + ": knapp daneben: " + HeaderName(k) + ", " + Letter(id ? 'Q' : 'H', offset) +
       " " + Quoted(pattern.view()) + " auf Zeile " + std::to_string(line + offset) + " " + Shown(text.view()) + ": " +
       miss);
}

void ExtractionExplainer::MailBegins(int64_t line, size_t k, const PString& board, const PString& title,
                                     const PString& path, BoardLimit limit) {
  ++mails_;
  ++capture_mails_;
  header_ = k;
  lines_ = MessageLines{};
  line_count_ = 0;
  const PString name = SafeBoardName(board.view());
  std::string text = "Zeile " + std::to_string(line) + ": Nachricht " + std::to_string(capture_mails_) + " nach " +
                     HeaderName(k) + ", Rubrik " + name.str();
  if (name != board) text += " (aus " + Quoted(board.view()) + ")";
  text += ", Titel " + Quoted(title.view());
  out_(text);
  if (path.empty()) {
    out_(limit != BoardLimit::kNone
             ? "  " + BoardLimitText(limit, name.view()).str() + " - zur\x81" "ckgestellt in die Restdatei"
             : "  die Rubrik nimmt keine Nachricht an (siehe Meldung): nicht abgelegt");
  }
}

void ExtractionExplainer::MailLine(const PString& text) {
  if (line_count_ < lines_.size()) lines_[line_count_++] = text;
}

void ExtractionExplainer::MailEnds(int64_t line, MailEnd how, const PString& filed_path) {
  if (!filed_path.empty()) {
    // The record the index gets: made of the mail's first lines, as the
    // store makes it from the file.
    IndexRecord r;
    const int k = RecognizeHeaderLines(lines_, definitions_, months_, scanner_, 0, 0, r);
    const size_t sep = filed_path.view().find_last_of("\\/");
    boards_.insert(std::string(filed_path.view().substr(0, sep)));
    out_("  Datei " + filed_path.str());
    if (k < 0) {
      out_("  im Index ohne erkannten Kopf: Absender, Betreff und Datum bleiben leer");
    } else {
      std::string text = "  Absender " + r.call.str() + ", Betreff " + Quoted(r.subject.view()) + ", Datum " + r.date.str();
      // The index takes the first definition that fits the stored mail.
      if (static_cast<size_t>(k) != header_) text += " (im Index nach " + HeaderName(static_cast<size_t>(k)) + ")";
      out_(text);
    }
  }
  switch (how) {
    case MailEnd::kPrompt:
      out_("  Ende vor Zeile " + std::to_string(line) + ": " + PromptName(last_prompt_header_, last_prompt_));
      break;
    case MailEnd::kNextMail:
      out_("  Ende vor Zeile " + std::to_string(line) + ": dort beginnt die n\x84" "chste Nachricht");
      break;
    case MailEnd::kEndOfFile:
      out_("  Ende: das Ende der Datei");
      break;
  }
}

// ---- monitor splitting ---------------------------------------------------------

std::string MonitorExplainer::QsoName(const QsoRecord& record) const {
  auto it = numbers_.find(record.file_name);
  const int n = it == numbers_.end() ? 0 : it->second;
  return "QSO " + std::to_string(n) + " (" + record.file_name + ")";
}

void MonitorExplainer::CaptureBegins(const PString& capture_file) {
  ++captures_;
  frames_ = 0;
  numbers_.clear();
  out_(capture_file.str());
}

void MonitorExplainer::CaptureEnds() {
  out_("  " + Plural(static_cast<int>(frames_), "Frame", "Frames") + " gelesen");
}

void MonitorExplainer::FrameTaken(int64_t line, const MonitorFrame& frame, FrameFate fate, const QsoRecord* record,
                                  int seq) {
  ++frames_;
  std::string text = (line > 0 ? "Zeile " + std::to_string(line) : "Frame " + std::to_string(frames_)) + ": " +
                     (frame.header_line.empty() ? TncHeaderLine(frame) : frame.header_line) + " -> ";
  switch (fate) {
    case FrameFate::kQso:
      text += QsoName(*record) + ", Folgenummer " + std::to_string(seq);
      break;
    case FrameFate::kText:
      text += "mit Digipeater-Pfad: Text des laufenden Frames";
      break;
    case FrameFate::kNoInformation:
      text += "kein I-Frame: beendet das laufende Frame, sein Text f\x84llt weg";
      break;
    case FrameFate::kExcluded:
      text += "ausgelassen (MONITORMYCALLEXCLUDE, eigenes Rufzeichen)";
      break;
    case FrameFate::kModulo128:
      text += "Verbindung mit SABME (Modulo 128): nicht sortiert";
      break;
    case FrameFate::kNoSequence:
      text += "Folgenummer " + std::to_string(frame.ns) + " hat keinen Platz: nicht sortiert";
      break;
  }
  out_(text);
}

void MonitorExplainer::QsoBegins(int number, const QsoRecord& record) {
  ++qso_files_;
  numbers_[record.file_name] = number;
  out_("  QSO " + std::to_string(number) + " von " + record.from_call.str() + " mit " + record.to_call.str() +
       ": Datei " + record.file_name);
}

void MonitorExplainer::FrameMissing(const QsoRecord& record, int seq) {
  ++missing_;
  out_("  " + QsoName(record) + ": Frame mit Folgenummer " + std::to_string(seq) +
       " fehlt: die Datei bekommt dort " + Quoted(kMissingFrameMarker));
}

void MonitorExplainer::QsoEnds(const QsoRecord& record) {
  out_("  " + QsoName(record) + " fertig: " + Plural(record.missing, "fehlendes Frame", "fehlende Frames"));
}

std::string MonitorExplainer::SummaryLine() const {
  return "velk M /EXPLAIN: " + Plural(captures_, "Datei", "Dateien") + " gelesen, " +
         Plural(qso_files_, "QSO-Datei", "QSO-Dateien") + ", " +
         Plural(static_cast<int>(missing_), "fehlendes Frame", "fehlende Frames") + "; nichts geschrieben";
}

std::string ExtractionExplainer::SummaryLine(std::string_view command) const {
  return "velk " + std::string(command) + " /EXPLAIN: " + Plural(captures_, "Datei", "Dateien") + " gelesen, " +
         Plural(mails_, "Nachricht", "Nachrichten") + " in " + Plural(static_cast<int>(boards_.size()), "Rubrik", "Rubriken") +
         "; nichts geschrieben";
}

}  // namespace velk
