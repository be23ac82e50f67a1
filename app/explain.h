// "velk X|XC <pattern> /EXPLAIN [/ALL]" and "velk M <pattern> /EXPLAIN":
// what a run would do, line by line, told by the run itself.
//
// The explanation watches the real filing (and splitting) run, which is
// made dry: the same code cuts the same mails and names the same files,
// but nothing is written, made or deleted (Filing::SetDryRun,
// MonitorContext::dry).  For every mail it prints the capture line where
// its header was recognised, the header definition (its name, number and
// VELK.CFG line), the board, the file it would get, the sender, subject
// and date its index record would get, and what ended it (which prompt,
// and its VELK.CFG line; the next mail; the end of the capture).  With
// /ALL every line that came close to a definition gets a line too: one
// whose first literal run (wherever it stands in the pattern) matched, or
// whose Q line matched while a further condition did not, naming the
// pattern and the element at which it failed.  For M: every frame with
// the QSO file and sequence number it goes to, and the frames that would
// be marked missing.
//
// Everything goes to one line sink (standard output), CP437.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/definitions.h"
#include "config/settings.h"
#include "boards/header_recognition.h"
#include "filing/extraction_observer.h"
#include "monitor/monitor_observer.h"
#include "monitor/monitor_split.h"
#include "text/scanner.h"

namespace velk {

using LineOut = std::function<void(std::string_view cp437)>;

/// Where a text parts from a pattern: the element of the (expanded)
/// pattern at which the match failed and its place ("scheitert an \"
/// Zeilen\" (Zeichen 16 des Musters)"); empty when the text matches.  With
/// near_only also empty unless it came close: the pattern's first literal
/// run was passed.
std::string HowItFails(std::string_view text, std::string_view pattern, std::string_view call_macro,
                       bool near_only);

/// The explanation of capture extraction.
class ExtractionExplainer : public ExtractionObserver {
 public:
  ExtractionExplainer(const Definitions& definitions, const MonthNames& months, const Scanner& scanner,
                      bool near_misses, LineOut out);

  void CaptureBegins(const PString& capture_file, const PString& call) override;
  void CaptureEnds(int64_t lines, const std::string& rest_path) override;
  void PromptFits(int64_t line, int header, size_t prompt, bool ends_mail) override;
  void PromptMissed(int64_t line, int header, size_t prompt, const PString& text) override;
  void HeaderMissed(int64_t line, size_t k, int match_line, const PString& text) override;
  void MailBegins(int64_t line, size_t k, const PString& board, const PString& title, const PString& path,
                  BoardLimit limit) override;
  void MailLine(const PString& text) override;
  void MailEnds(int64_t line, MailEnd how, const PString& filed_path) override;

  /// The closing line of the whole run: captures read, mails and boards.
  std::string SummaryLine(std::string_view command) const;

 private:
  std::string HeaderName(size_t k) const;
  std::string PromptName(int header, size_t prompt) const;
  const PromptDefinition& Prompt(int header, size_t prompt) const;

  const Definitions& definitions_;
  const MonthNames& months_;
  const Scanner& scanner_;
  const bool near_misses_;
  LineOut out_;

  int captures_ = 0;
  int mails_ = 0;          // mails begun, in every capture
  int capture_mails_ = 0;  // ... in this capture
  std::set<std::string> boards_;
  // The mail begun last: its first lines (its index record is made of
  // them) and the prompt that fitted last.
  size_t header_ = 0;  // its header definition
  MessageLines lines_{};
  size_t line_count_ = 0;
  int last_prompt_header_ = -1;
  size_t last_prompt_ = 0;
};

/// The explanation of monitor splitting.
class MonitorExplainer : public MonitorObserver {
 public:
  explicit MonitorExplainer(LineOut out) : out_(std::move(out)) {}

  void CaptureBegins(const PString& capture_file) override;
  void CaptureEnds() override;
  void FrameTaken(int64_t line, const MonitorFrame& frame, FrameFate fate, const QsoRecord* record,
                  int seq) override;
  void QsoBegins(int number, const QsoRecord& record) override;
  void FrameMissing(const QsoRecord& record, int seq) override;
  void QsoEnds(const QsoRecord& record) override;

  /// The closing line of the whole run: captures read, QSO files, frames
  /// missing.
  std::string SummaryLine() const;

 private:
  std::string QsoName(const QsoRecord& record) const;

  LineOut out_;
  int captures_ = 0;
  int64_t frames_ = 0;  // of this capture
  int qso_files_ = 0;
  int64_t missing_ = 0;
  std::map<std::string, int> numbers_;  // QSO number of each file
};

}  // namespace velk
