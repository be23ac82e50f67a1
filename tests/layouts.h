// The mailbox layouts and coders the tests file, recognise and cut by:
// header definitions of five ways a mailbox prints a mail, and code
// definitions of two coders, each written once for every test that needs
// one (store, recognition, filing, browser and code tests alike).
#pragma once

#include <cstdint>
#include <string>

#include "config/definitions.h"

namespace velk::testing {

/// A German one-line header: "QQ2XYZ > ALLE 12.03.94 18:22 3 Zeilen",
/// subject on the next line, prompt "QQ0BOX>" of its own.
inline HeaderDefinition NordboxHeader() {
  HeaderDefinition h;
  h.Name = "NORDBOX";
  h.IdPattern = "%s > %s %s %s %s Zeilen";
  h.BoardPattern = "%s > %s";
  h.SenderPattern = "%s";
  h.TitleLine = 1;
  h.TitlePattern = "Titel: %[^~]";
  h.DatePattern = "%s > %s %s";
  h.DateForm = 0;
  h.ShowLines = 1;
  return h;
}

/// From:/To:/Subject:/Date: on four lines, the board after "To: " up to "@".
inline HeaderDefinition MailgateHeader() {
  HeaderDefinition h;
  h.Name = "MAILGATE";
  h.IdPattern = "From: %s";
  h.MatchLines = {{1, "To: %s"}, {2, "Subject: "}, {3, "Date: %s"}};
  h.BoardLine = 1;
  h.BoardPattern = "To: %[^@]";
  h.SenderPattern = "From: %s";
  h.TitleLine = 2;
  h.TitlePattern = "Subject: %[^~]";
  h.DateLine = 3;
  h.DatePattern = "Date: %s";
  h.DateForm = 3;
  h.ShowLines = 3;
  h.Prompts = {{0, "QQ0GATE>"}};
  return h;
}

/// "Msg #5 in SAT von QQ4GHI am 05-Mar", often on the prompt's own line.
inline HeaderDefinition PackboxHeader() {
  HeaderDefinition h;
  h.Name = "PACKBOX";
  h.IdPattern = "Msg #%s in %s von %s am %s";
  h.BoardPattern = "Msg #%s in %s";
  h.SenderPattern = "Msg #%s in %s von %s";
  h.TitleLine = 1;
  h.TitlePattern = "Betreff: %[^~]";
  h.DatePattern = "Msg #%s in %s von %s am %s";
  h.DateForm = 1;
  h.ShowLines = 0;
  return h;
}

/// The header line the single-message command A writes
/// ("*** QQ1AB  - 05.03.94 - ALLGEMEI"), the description on line 3.
inline HeaderDefinition SingleMessageHeader() {
  HeaderDefinition h;
  h.Name = "VELK";
  h.IdPattern = "*** %s %s %s %s %s";
  h.SenderPattern = "*** %s";
  h.TitleLine = 3;
  h.TitlePattern = "%[^~]";
  h.DatePattern = "*** %s %s %s";
  h.DateForm = 0;
  return h;
}

/// Test mails "From: <call>" / "Subject: <text>" (no date).
inline HeaderDefinition FromSubjectHeader() {
  HeaderDefinition h;
  h.Name = "TEST";
  h.IdPattern = "From: ";
  h.SenderPattern = "From: %s";
  h.TitleLine = 1;
  h.TitlePattern = "Subject: %[^~]";
  h.DateForm = 9;
  return h;
}

/// FromSubjectHeader with "Date: DD.MM.YY" on the third line: the header
/// of TestMail.
inline HeaderDefinition TestMailHeader() {
  HeaderDefinition h = FromSubjectHeader();
  h.DateLine = 2;
  h.DatePattern = "Date: %s";
  h.DateForm = 0;
  return h;
}

/// A mail TestMailHeader recognises: call, subject, date DD.MM.YY, then
/// the body.
inline std::string TestMail(const std::string& call, const std::string& subject,
                            const std::string& body = "Text\r\n") {
  return "From: " + call + "\r\nSubject: " + subject + "\r\nDate: 12.05.94\r\n\r\n" + body;
}

/// A 7PLUS-like coder: header " go_7+. 001 of 003 TEST.ZIP ...", end line
/// " stop_7+. ..." (end mode, file number increment and lines shown as
/// given).
inline CodeDefinition SevenPlus(int end_mode = 0, int increment = 0, int show_lines = 0) {
  CodeDefinition c;
  c.Name = "7PLUS";
  c.IdPattern = " go_7+. ";
  c.NamePattern = " go_7+. %s of %s %[^.]";
  c.PartPattern = " go_7+. %d";
  c.TotalPattern = " go_7+. %s of %d";
  c.SingleTemplate = "%s.7PL";
  c.MultiTemplate = "%s.%3d";
  c.EndPattern = " stop_7+.";
  c.EndMode = static_cast<int16_t>(end_mode);
  c.Increment = static_cast<int16_t>(increment);
  c.ShowLines = static_cast<int16_t>(show_lines);
  return c;
}

/// A uuencode block: "begin 644 name.ext", then a full line that starts
/// with "M", ... "end".  No part or total line: always one part.
inline CodeDefinition Uuencode() {
  CodeDefinition c;
  c.Name = "UUENCODE";
  c.IdPattern = "begin %d";
  c.MatchLines.push_back(LinePattern{1, "M"});
  c.NamePattern = "begin %s %[^.]";
  c.SingleTemplate = "%s.UUE";
  c.MultiTemplate = "%s.U%2d";
  c.EndPattern = "end";
  return c;
}

}  // namespace velk::testing
