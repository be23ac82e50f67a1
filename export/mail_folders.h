// The mail folders an export writes, one per board below the target
// directory:
//
//   MBOX     <BOARD>.mbox, mboxrd: each mail begins with a line
//            "From <address> <asctime>" and ends with an empty line; a body
//            line that begins with "From ", after any number of ">", gets
//            one ">" more.  A read mail has "Status: RO".  Appended under
//            the fcntl lock and the dot-lock <BOARD>.mbox.lock.
//   MAILDIR  <BOARD>/ with tmp/, new/ and cur/: each mail is written to
//            tmp/ and renamed into new/ (unread) or cur/ with the flag
//            ":2,S" (read).  Its name is "<time>.<hash>.velk", the time
//            being the mail's date.
//   JSON     <BOARD>.jsonl, JSON Lines: one object per mail and line,
//            {"message_id", "board", "file", "call", "subject", "date"
//            (ISO 8601 with the zone offset), "unread", "body"}, UTF-8;
//            appended under the same locks as an mbox.
//
// A folder knows the Message-IDs of the mails it holds, whoever put them
// there (in a Maildir a name of the form above tells it without reading
// the file), so a mail already there is not added again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "export/mail_format.h"

namespace velk {

enum class ExportFormat { kMbox, kMaildir, kJson };

/// The format a word names (any case): MBOX, MAILDIR, JSON.
std::optional<ExportFormat> ExportFormatNamed(std::string_view word);

class MailFolder {
 public:
  virtual ~MailFolder() = default;
  /// Opens the folder, making what is missing, and learns the Message-IDs
  /// of the mails in it.  DOS error number; *where names the path it
  /// concerns.
  virtual int Open(std::string* where) = 0;
  /// Whether a mail with this Message-ID is there (or was added).
  bool Holds(const std::string& message_id) const { return ids_.count(message_id) != 0; }
  /// Adds a mail.  DOS error number, *where as above.
  virtual int Add(const ExportMail& mail, std::string* where) = 0;
  /// Makes everything added safe on disk and gives the locks back; an
  /// appended folder whose writing failed is cut back to what it held.
  /// DOS error number, *where as above.
  virtual int Close(std::string* where) = 0;
  /// The mails added that the folder keeps (after Close: none of an
  /// appended folder that was cut back).
  int kept() const { return kept_; }

 protected:
  std::unordered_set<std::string> ids_;
  int kept_ = 0;
};

/// The folder of board (CP437) in the target directory (a host path).
/// lock_wait_ms: how long a lock of another program is waited for.
std::unique_ptr<MailFolder> MakeMailFolder(ExportFormat format, const std::string& target_host,
                                           std::string_view board, int lock_wait_ms);

/// The text of one mail as an mbox holds it (separator line to the empty
/// line at its end).
std::string MboxEntry(const ExportMail& mail);
/// The text of one mail as a Maildir file holds it.
std::string MaildirFileText(const ExportMail& mail);
/// The JSON Lines line of one mail (with its LF).
std::string JsonLine(const ExportMail& mail);

/// The Message-IDs in an mbox's headers.
void MboxMessageIds(std::string_view mbox, std::unordered_set<std::string>& ids);
/// The Message-ID of one mail's headers, or "".
std::string HeaderMessageId(std::string_view mail);
/// The "message_id" values of JSON Lines text.
void JsonMessageIds(std::string_view lines, std::unordered_set<std::string>& ids);

}  // namespace velk
