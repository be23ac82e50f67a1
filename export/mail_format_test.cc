#include "export/mail_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::CentralEuropeanTime;

std::string Unbase64(std::string_view s) {
  const std::string_view abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    if (c == '=') break;
    acc = (acc << 6) | static_cast<uint32_t>(abc.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// The text of encoded words (separated by "\n "), each checked for form
// and length.
std::string DecodeWords(std::string_view words) {
  std::string out;
  size_t at = 0;
  while (at < words.size()) {
    size_t end = words.find("\n ", at);
    if (end == std::string_view::npos) end = words.size();
    const std::string_view w = words.substr(at, end - at);
    EXPECT_LE(w.size(), 75u) << w;
    EXPECT_EQ(w.substr(0, 10), "=?UTF-8?B?");
    EXPECT_EQ(w.substr(w.size() - 2), "?=");
    const std::string part = Unbase64(w.substr(10, w.size() - 12));
    EXPECT_TRUE(IsValidUtf8(part)) << "a character cut in two";
    out += part;
    at = end + 2;
  }
  return out;
}

TEST(MailHashOf, StableAndTellingMailsApart) {
  // The same mail gets the same id in every version of VELK.
  EXPECT_EQ(MailHashOf("ALLE", "ALLE.001", "Hallo\r\n"), MailHashOf("ALLE", "ALLE.001", "Hallo\r\n"));
  EXPECT_EQ(MailHashOf("ALLE", "ALLE.001", "Hallo\r\n"), "5a0dc31a3b25a3e2");
  const std::string base = MailHashOf("ALLE", "ALLE.001", "Hallo\r\n");
  EXPECT_NE(MailHashOf("SAT", "ALLE.001", "Hallo\r\n"), base);
  EXPECT_NE(MailHashOf("ALLE", "ALLE.002", "Hallo\r\n"), base);
  EXPECT_NE(MailHashOf("ALLE", "ALLE.001", "Hallo!\r\n"), base);
  EXPECT_NE(MailHashOf("ALLEA", "LLE.001", "Hallo\r\n"), base) << "the parts are kept apart";
  EXPECT_EQ(MessageIdOf(base), "<" + base + "@velk.invalid>");
}

TEST(MailMoment, DatesOfTheRecordAtTheFileTimesTimeOfDay) {
  CentralEuropeanTime cet;
  const uint32_t filed = PackDosDateTime({1994, 3, 14, 18, 22, 30});
  const int64_t mtime = 763492920;  // 1994-03-12 18:22:00 +0100
  struct Row {
    const char* date;
    uint32_t file_time;
    const char* rfc;
    const char* note;
  };
  const Row rows[] = {
      {"12.03.94", filed, "Sat, 12 Mar 1994 18:22:30 +0100", "the record's day, the file's time"},
      {"01.07.24", filed, "Mon, 1 Jul 2024 18:22:30 +0200", "YY below 80 is 20YY, summer time"},
      {"31.12.79", filed, "Sun, 31 Dec 2079 18:22:30 +0100", "79 is still 20YY"},
      {"01.01.80", filed, "Tue, 1 Jan 1980 18:22:30 +0100", "80 is 19YY"},
      {"05.03.??", filed, "Sat, 5 Mar 1994 18:22:30 +0100", "no year: the file time's"},
      {"05.12.??", filed, "Sun, 5 Dec 1993 18:22:30 +0100", "no year, later in the year: the year before"},
      {"31.02.94", filed, "Mon, 14 Mar 1994 18:22:30 +0100", "no such day: the file time"},
      {"", filed, "Mon, 14 Mar 1994 18:22:30 +0100", "no date: the file time"},
      {"12/03/94", filed, "Mon, 14 Mar 1994 18:22:30 +0100", "another form: the file time"},
      {"1.3.94", filed, "Mon, 14 Mar 1994 18:22:30 +0100", "one digit: the file time"},
      {"12.03.94", 0, "Sat, 12 Mar 1994 18:22:00 +0100", "no file time: the file's modification time"},
      {"", 0, "Sat, 12 Mar 1994 18:22:00 +0100", "nothing at all: the modification time"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(Rfc5322Date(MailMoment(r.date, r.file_time, mtime)), r.rfc);
  }
  const LocalMoment m = MailMoment("12.03.94", filed, mtime);
  EXPECT_EQ(AscTime(m), "Sat Mar 12 18:22:30 1994");
  EXPECT_EQ(IsoDate(m), "1994-03-12T18:22:30+01:00");
  EXPECT_EQ(AscTime(MailMoment("05.03.??", filed, mtime)), "Sat Mar  5 18:22:30 1994");
}

TEST(HeaderLine, AsciiFoldedAtBlanksOthersEncoded) {
  EXPECT_EQ(HeaderLine("Subject", "Treffen am Sonntag"), "Subject: Treffen am Sonntag\n");
  EXPECT_EQ(HeaderLine("Subject", ""), "Subject: \n");
  const std::string long_ascii =
      "Rundspruch des Ortsverbandes zum Stand der Digipeater und Mailboxen im Gebiet Nord";
  const std::string folded = HeaderLine("Subject", long_ascii);
  EXPECT_EQ(folded,
            "Subject: Rundspruch des Ortsverbandes zum Stand der Digipeater und Mailboxen\n"
            " im Gebiet Nord\n");
  const std::string one_word(90, 'x');
  EXPECT_EQ(HeaderLine("Subject", one_word), "Subject: " + one_word + "\n") << "no blank: not folded";

  struct Row {
    const char* utf8;
    const char* note;
  };
  const Row rows[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen", "umlauts"},
      {"\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90"
       "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90"
       "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90"
       " \xC3\xA4 Rahmen aus Doppelstrichen f\xC3\xBCr die \xC3\x9C" "berschrift",
       "three-byte characters over several words"},
      {"\xE2\x98\xBA", "a control code's glyph"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    const std::string line = HeaderLine("Subject", r.utf8);
    ASSERT_EQ(line.substr(0, 9), "Subject: ");
    ASSERT_EQ(line.back(), '\n');
    size_t at = 0;
    while (at < line.size()) {
      const size_t nl = line.find('\n', at);
      EXPECT_LE(nl - at, 76u) << "a line with encoded words";
      at = nl + 1;
    }
    EXPECT_EQ(DecodeWords(std::string_view(line).substr(9, line.size() - 10)), r.utf8);
  }
}

TEST(MailboxOf, CallsAndBoardsAsAddresses) {
  struct Row {
    const char* name;
    const char* mailbox;
  };
  const Row rows[] = {
      {"QQ2XYZ", "QQ2XYZ <QQ2XYZ@packet.invalid>"},
      {"", "UNKNOWN <UNKNOWN@packet.invalid>"},
      {"D\x99" "1AB", "=?UTF-8?B?RMOWMUFC?= <DOE1AB@packet.invalid>"},
      {"\x9A" "BER", "=?UTF-8?B?w5xCRVI=?= <UEBER@packet.invalid>"},
      {"A.B", "\"A.B\" <A_B@packet.invalid>"},
      {"A\"B", "\"A\\\"B\" <A_B@packet.invalid>"},
      {"QQ1-9", "QQ1-9 <QQ1-9@packet.invalid>"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mailbox);
    EXPECT_EQ(MailboxOf(r.name), r.mailbox);
  }
}

TEST(MailBody, Cp437LinesAsUtf8) {
  struct Row {
    std::string text;
    std::string body;
    const char* note;
  };
  const std::string long_line = std::string(997, 'x') + "\x84" "ab";
  const Row rows[] = {
      {"eins\r\nzwei\r\n", "eins\nzwei\n", "CR LF"},
      {"eins\nzwei\rdrei", "eins\nzwei\ndrei\n", "LF, CR, and a last line without end"},
      {"a\r\n\r\n\r\nb\r\n", "a\n\n\nb\n", "empty lines kept"},
      {"Gr\x81\xE1" "e \x8E\x99\x9A\r\n", "Gr\xC3\xBC\xC3\x9F" "e \xC3\x84\xC3\x96\xC3\x9C\n", "umlauts"},
      {"a\tb\x1B[2J\x01\r\n", "a\tb\xE2\x86\x90[2J\xE2\x98\xBA\n", "a tab stays, controls as glyphs"},
      {"Ende\r\n\x1A", "Ende\n", "the DOS end-of-file mark"},
      {"\x1A\x1A", "", "nothing but marks"},
      {"", "", "empty"},
      {long_line + "\r\n", std::string(997, 'x') + "\n\xC3\xA4" "ab\n", "998 bytes at most, no character cut"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(MailBody(r.text), r.body);
  }
}

TEST(MailHeaders, OneMailByteForByte) {
  CentralEuropeanTime cet;
  IndexRecord r;
  r.call = "QQ2XYZ";
  r.subject = "Gr\x81\xE1" "e vom Treffen";
  r.date = "12.03.94";
  r.file_time = PackDosDateTime({1994, 3, 12, 18, 22, 0});
  r.file_name = "ALLE.001";
  r.mark = 1;
  const std::string text = "QQ2XYZ > ALLE 12.03.94\r\nHallo\r\n";
  const ExportMail m = MailOf("ALLE", r, text, 0);
  EXPECT_TRUE(m.unread);
  EXPECT_EQ(m.body, "QQ2XYZ > ALLE 12.03.94\nHallo\n");
  const std::string id = MessageIdOf(MailHashOf("ALLE", "ALLE.001", text));
  EXPECT_EQ(m.message_id, id);
  const std::string head =
      "From: QQ2XYZ <QQ2XYZ@packet.invalid>\n"
      "To: ALLE <ALLE@packet.invalid>\n"
      "Subject: =?UTF-8?B?R3LDvMOfZSB2b20gVHJlZmZlbg==?=\n"
      "Date: Sat, 12 Mar 1994 18:22:00 +0100\n"
      "Message-ID: " + id + "\n"
      "X-VELK-Board: ALLE\n"
      "X-VELK-File: ALLE.001\n"
      "MIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: 8bit\n";
  EXPECT_EQ(MailHeaders(m, true), head + "\n") << "unread: no Status";
  ExportMail read = m;
  read.unread = false;
  EXPECT_EQ(MailHeaders(read, true), head + "Status: RO\n\n");
  EXPECT_EQ(MailHeaders(read, false), head + "\n");
}

}  // namespace
}  // namespace velk
