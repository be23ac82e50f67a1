// A stored message as an Internet mail (RFC 5322 with MIME), as the mail
// folders of an export hold it.
//
//   From: QQ2XYZ <QQ2XYZ@packet.invalid>        the record's call
//   To: ALLE <ALLE@packet.invalid>              the board
//   Subject: Treffen am Sonntag                 the record's subject
//   Date: Sat, 12 Mar 1994 18:22:00 +0100       see MailMoment
//   Message-ID: <3f1c0a9e5b7d2c41@velk.invalid> see MessageIdOf
//   X-VELK-Board: ALLE
//   X-VELK-File: ALLE.001
//   MIME-Version: 1.0
//   Content-Type: text/plain; charset=utf-8
//   Content-Transfer-Encoding: 8bit
//
// Header text outside printable ASCII is written as RFC 2047 encoded words
// (UTF-8, base64), each at most 75 characters; long header lines are
// folded.  The address of a call or board is the name with the German
// umlauts spelt out (Ä AE, ß ss) and every other character that cannot
// stand in an address as "_"; an empty call is UNKNOWN.
//
// The body is the message file's text from CP437 in UTF-8, every
// character as the screen shows it (a tab stays a tab, so the control
// codes never reach a reader's terminal as controls), with LF line ends
// (a line ends at CR LF, CR or LF), the DOS end-of-file marks (Ctrl-Z) at
// its end left out, and lines longer than 998 bytes split, as 8bit mail
// requires.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boards/index_record.h"
#include "platform/local_time.h"
#include "platform/pstring.h"

namespace velk {

/// The 16 hex digits of a stable 64-bit hash (FNV-1a) over the board name,
/// the file name and the hash of the contents: the same mail always gets
/// the same one.
std::string MailHashOf(std::string_view board, std::string_view file_name, std::string_view contents);
/// "<hash@velk.invalid>".
std::string MessageIdOf(std::string_view hash);

/// When a message was written: the record's date (DD.MM.YY, YY < 80
/// meaning 20YY; DD.MM.?? in the file time's year, or the year before when
/// that day would lie after the file time) at the time of day of the
/// record's file time, in the local zone.  A date that cannot be read
/// gives the file time; a file time of 0 (a record made without a
/// recognised header) is replaced by the file's modification time.
LocalMoment MailMoment(std::string_view date, uint32_t file_time, int64_t mtime);

/// "Sat, 12 Mar 1994 18:22:00 +0100".
std::string Rfc5322Date(const LocalMoment& m);
/// "Sat Mar 12 18:22:00 1994" (the mbox separator line's form).
std::string AscTime(const LocalMoment& m);
/// "1994-03-12T18:22:00+01:00".
std::string IsoDate(const LocalMoment& m);

/// UTF-8 text as RFC 2047 encoded words separated by folding white space
/// ("\n "), no word over 75 characters, no character cut in two.
std::string EncodedWords(std::string_view utf8);
/// A header line "Name: value" (LF-ended): printable ASCII values folded
/// at blanks to lines of at most 78 characters where they allow it,
/// others as encoded words.
std::string HeaderLine(std::string_view name, std::string_view utf8_value);
/// "NAME <LOCAL@packet.invalid>" for a CP437 call or board name.
std::string MailboxOf(std::string_view cp437_name);
/// The address part alone: "LOCAL@packet.invalid".
std::string AddressOf(std::string_view cp437_name);

/// The message file's text as a mail body (see the file comment).
std::string MailBody(std::string_view cp437_text);

/// One message ready for a mail folder.
struct ExportMail {
  PString board;
  PString file_name;
  PString call;
  PString subject;
  LocalMoment moment;
  std::string hash;        // MailHashOf
  std::string message_id;  // MessageIdOf(hash)
  bool unread = false;     // the message is marked
  std::string body;        // MailBody
};

/// The mail of a stored message: its record, board, contents and the
/// file's modification time.
ExportMail MailOf(std::string_view board, const IndexRecord& record, std::string_view contents, int64_t mtime);

/// The header lines and the empty line after them (LF line ends).
/// status: add "Status: RO" for a read mail (an mbox's flag; a Maildir
/// keeps it in the file name).
std::string MailHeaders(const ExportMail& mail, bool status);

}  // namespace velk
