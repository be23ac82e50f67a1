// What capture extraction tells whoever watches it, line by line ("velk X
// /EXPLAIN" prints it; see app/explain.h): the mail cutter (mail_cutter.h)
// itself tells what it tried on each line (CutTrace), the filing run what
// became of each mail it found, the same in a real run and in a dry one.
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

class ExtractionObserver : public CutTrace {
 public:
  /// One capture begins, filed under call.
  virtual void CaptureBegins(const PString& /*capture_file*/, const PString& /*call*/) {}
  /// It ended after `lines` lines; rest_path names its rest capture (the
  /// mails set aside), empty when there is none.
  virtual void CaptureEnds(int64_t /*lines*/, const std::string& /*rest_path*/) {}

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
