// The mail cutter: which lines of a capture are mails, and where each one
// begins and ends.  It draws, writes and files nothing: a MailSink is told,
// in order.
//
// The capture is read line by line through the ten-line look-ahead window
// (text/line_window.h: line 0 the current line, lines 1..9 the next ones,
// empty beyond the end of the capture; the window's last current line is
// the empty line after the capture).  On each current line, in this order:
//
// 1. The prompts of the PROMPTS block are tried on line 0, then those of
//    the header definition that began the last mail (its mail may have
//    ended already).  Each prompt that fits ends the open mail (only the
//    first does: the others find none open); one of mode 1 replaces line 0
//    by its capture, and every later prompt, header and the mail see the
//    replaced line.
// 2. The header definitions are tried in table order, the first that fits
//    wins: its Q pattern on its window line, then its further conditions
//    (H lines), last first.  A header ends the open mail and begins a new
//    one at line 0: its board, title, sender and date are read from the
//    window lines their definition names.  The sink says where the mail's
//    lines go: into a board, or set aside (its board has no room).
// 3. Line 0 is then a line of the open mail.  A mail filed into a board
//    takes the empty line after the capture too when it is still open
//    then; a mail set aside takes only the capture's own lines.  Lines
//    outside mails are dropped.
//
// A prompt ends a mail set aside as any other, but its line, as it stood
// in the capture, goes with that mail unless it begins a mail of its own
// (the set-aside lines are the capture's lines, whole).  The mail open at
// the end ends there.
//
// A header definition is tried only when its Q line holds the literal
// pieces of its Q pattern (text/pattern_index.h: found with work that does
// not grow with the number of definitions, so a table of patterns led by
// conversions costs about what one costs); a prompt likewise only when
// line 0 holds its literal pieces (its table's own index).  A line that
// lacks them cannot match, so the scan is skipped; a trace still hears of
// every definition and prompt, in table order.
//
// Line numbers count the capture's lines from 1; one past the last is the
// empty line the window runs out on.  Header definitions and prompts are
// named by their index in their table (a header's own prompts by the
// header's index and theirs; -1 for the PROMPTS block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/definitions.h"
#include "platform/pstring.h"
#include "text/line_reader.h"
#include "text/line_window.h"
#include "text/pattern_index.h"
#include "text/scanner.h"

namespace velk {

/// Why a mail ended.
enum class MailEnd {
  kPrompt,    // a prompt fitted the line (PromptFits came just before)
  kNextMail,  // the line begins the next mail
  kEndOfFile, // the capture ended
};

/// Where the lines of a mail go.
enum class MailRoute {
  kBoard,     // into its board (which may still refuse it)
  kSetAside,  // its board has no room: kept as they stood in the capture
};

/// A mail as its header gives it.
struct MailStart {
  int64_t line = 0;                               // capture line of line 0
  size_t header = 0;                              // index in the header table
  const HeaderDefinition* definition = nullptr;
  PString board;   // as the B pattern gives it (not yet made a safe name)
  PString title;   // N
  PString call;    // S, the sender
  PString date;    // D, as it stands (T says its form)
};

class MailSink {
 public:
  virtual ~MailSink() = default;
  /// Before each line of the window becomes the current one.
  virtual void LineBegins() {}
  /// A mail begins at the current line; the sink tells where its lines go.
  virtual MailRoute MailBegins(const MailStart& mail) = 0;
  /// A line of the mail begun last, index from 0 (its header's line 0).
  virtual void MailLine(const PString& line, int index) = 0;
  /// The mail begun last ends before capture line `line`.
  virtual void MailEnds(int64_t line, MailEnd how) = 0;
  /// The prompt line that ended the mail set aside last, as it stood in
  /// the capture: it goes with that mail (told after MailEnds).
  virtual void SetAsidePromptLine(const PString& /*line*/) {}
};

/// What the cutter tried on each line, for whoever explains a run.
class CutTrace {
 public:
  virtual ~CutTrace() = default;
  /// A prompt fitted line `line` as it stood (header < 0: one of the
  /// PROMPTS block, else one of header definition `header`); ends_mail
  /// when a mail was open (filed or set aside).
  virtual void PromptFits(int64_t /*line*/, int /*header*/, size_t /*prompt*/, bool /*ends_mail*/) {}
  /// The prompt did not fit `text`, line `line` as it stood.
  virtual void PromptMissed(int64_t /*line*/, int /*header*/, size_t /*prompt*/, const PString& /*text*/) {}
  /// Header definition k did not fit at line `line`: its Q pattern
  /// (match_line -1) or its further condition match_line did not fit
  /// `text`, the window line that pattern looks at.
  virtual void HeaderMissed(int64_t /*line*/, size_t /*k*/, int /*match_line*/, const PString& /*text*/) {}
};

class MailCutter {
 public:
  /// The definitions and the scanner must outlive the cutter; what each
  /// pattern begins with is worked out here, once, with the call macro the
  /// scanner holds now (a cutter serves the captures of one call).
  MailCutter(const Definitions& definitions, const Scanner& scanner);

  /// Cuts the lines of reader into mails and returns the number of lines
  /// it read; trace (if any) is told what was tried.
  int64_t Cut(LineReader& reader, MailSink& sink, CutTrace* trace = nullptr);

 private:
  // A pattern with the literal characters every line it matches begins with.
  struct QuickPattern {
    const PString* pattern = nullptr;
    PString prefix;
    int line = 0;  // window line it is tried on (headers only)
  };
  struct QuickPrompt {
    QuickPattern p;
    uint8_t mode = 0;
  };
  // A prompt table with the index of its expanded patterns.
  struct PromptTable {
    std::vector<QuickPrompt> prompts;
    PatternIndex index;
  };
  struct QuickHeader {
    const HeaderDefinition* h = nullptr;
    QuickPattern id;
    std::vector<QuickPattern> match;  // in definition order, tried last first
  };
  enum class Open { kNone, kBoard, kSetAside };

  QuickPattern Quick(const PString& pattern, int line = 0) const;
  PromptTable QuickPrompts(const std::vector<PromptDefinition>& prompts) const;
  bool Fits(const QuickPattern& q, const PString& text, PString* result) const;
  // Tries header definition k's Q pattern and further conditions at the
  // window's line 0, telling trace of the first that fails.
  bool Recognise(size_t k, const LineWindow& window, int64_t line, CutTrace* trace) const;
  // Tries prompts (header's; -1: the PROMPTS block's) on line0; tells
  // whether one ended a mail set aside.
  bool ApplyPrompts(PromptTable& table, int header, int64_t line, PString& line0, MailSink& sink, CutTrace* trace);

  const Definitions& definitions_;
  const Scanner& scanner_;
  PromptTable global_prompts_;
  std::vector<QuickHeader> headers_;
  WindowPatternIndex ids_;  // the headers' Q patterns
  std::vector<PromptTable> header_prompts_;
  std::vector<uint32_t> prompt_candidates_;  // of the table ApplyPrompts works on
  // The run's state.
  Open open_ = Open::kNone;
  int current_header_ = -1;  // of the last mail begun; none yet
};

}  // namespace velk
