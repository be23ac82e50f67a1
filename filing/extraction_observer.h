// What capture extraction tells whoever watches it, line by line ("velk X
// /EXPLAIN" prints it; see app/explain.h).  The filing run calls these as
// the mail cutter (mail_cutter.h) tells it what it found, the same in a
// real run and in a dry one.
//
// Line numbers count the capture's lines from 1; one past the last is the
// empty line the look-ahead window runs out on.  Header definitions and
// prompts are named by their index in their table (a header's own prompts
// by the header's index and theirs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "boards/board_store.h"
#include "filing/mail_cutter.h"
#include "platform/pstring.h"

namespace velk {

class ExtractionObserver {
 public:
  virtual ~ExtractionObserver() = default;

  /// One capture begins, filed under call.
  virtual void CaptureBegins(const PString& /*capture_file*/, const PString& /*call*/) {}
  /// It ended after `lines` lines; rest_path names its rest capture (the
  /// mails set aside), empty when there is none.
  virtual void CaptureEnds(int64_t /*lines*/, const std::string& /*rest_path*/) {}

  /// A prompt fitted line `line` as it stood (header < 0: one of the
  /// PROMPTS block, else one of header definition `header`); ends_mail
  /// when a mail was open.
  virtual void PromptFits(int64_t /*line*/, int /*header*/, size_t /*prompt*/, bool /*ends_mail*/) {}
  /// The prompt did not fit `text`, line `line` as it stood.
  virtual void PromptMissed(int64_t /*line*/, int /*header*/, size_t /*prompt*/, const PString& /*text*/) {}
  /// Header definition k did not fit at line `line`: its Q pattern
  /// (match_line -1) or its further condition match_line did not fit
  /// `text`, the window line that pattern looks at.
  virtual void HeaderMissed(int64_t /*line*/, size_t /*k*/, int /*match_line*/, const PString& /*text*/) {}

  /// A mail begins at line `line`, recognised by header definition k: the
  /// board its B pattern gave, its title, the message file it goes into
  /// (empty when it goes nowhere: limit tells whether its board had no
  /// room, else the board refused it).
  virtual void MailBegins(int64_t /*line*/, size_t /*k*/, const PString& /*board*/, const PString& /*title*/,
                          const PString& /*path*/, BoardLimit /*limit*/) {}
  /// One line of the mail begun last, as it goes into its file.
  virtual void MailLine(const PString& /*text*/) {}
  /// The mail begun last ends before line `line`: filed at filed_path
  /// (empty when it was not filed).
  virtual void MailEnds(int64_t /*line*/, MailEnd /*how*/, const PString& /*filed_path*/) {}
};

}  // namespace velk
