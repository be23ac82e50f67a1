#include "boards/header_recognition.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/layouts.h"

namespace velk {
namespace {

using testing::MailgateHeader;
using testing::NordboxHeader;

MessageLines Lines(std::initializer_list<const char*> ls) {
  MessageLines m{};
  size_t i = 0;
  for (const char* l : ls) m[i++] = l;
  return m;
}

TEST(FormDate, TheFourForms) {
  MonthNames months;
  months[3] = "MAR M\x84" "RZ";
  months[5] = "MAI MAY";
  struct Row {
    const char* d;
    int form;
    const char* expected;
    const char* note;
  } rows[] = {
      {"12-05-94", 0, "12.05.94", "day month year"},
      {"12.05.1994", 0, "12.05.19", "the year's first two digits (as stored)"},
      {"", 0, "..", "no capture gives the separators"},
      {"12-MAY", 1, "12.05.??", "month name found in MAI MAY"},
      {"12-may-94", 1, "12.05.??", "upper-cased before the look-up"},
      {"03 Mar", 1, "03.03.??", "first month containing MAR"},
      {"12-XYZ", 1, "12.12.??", "no month contains it: 12"},
      {"12", 1, "12.12.??", "too short for a month name"},
      {"05/12/94", 2, "12.05.94", "month day year"},
      {"940512", 3, "12.05.94", "year month day"},
      {"9405", 3, ".05.94", "missing characters leave the piece shorter"},
      {"", 3, "..", "nothing at all"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    auto got = FormDate(r.d, r.form, months);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->str(), r.expected);
  }
  EXPECT_FALSE(FormDate("940512", 4, months).has_value());
  EXPECT_FALSE(FormDate("940512", -1, months).has_value());
}

TEST(FormDate, MonthTextEmptyEverywhere) {
  MonthNames none;
  EXPECT_EQ(FormDate("12-MAY", 1, none)->str(), "12.12.??");
}

TEST(RecognizeHeaderLines, FillsTheRecordFromTheFirstFittingDefinition) {
  Definitions defs;
  defs.HeaderTable = {NordboxHeader(), MailgateHeader()};
  MonthNames months;
  Scanner scanner;
  IndexRecord r;
  r.file_name = "ALLE.001";
  r.mark = 1;
  int k = RecognizeHeaderLines(Lines({"QQ1ABC > ALLE 12.03.94 18:22 42 Zeilen", "Titel: Treffen"}),
                               defs, months, scanner, 500, 0x1234, r);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(r.call, "QQ1ABC");
  EXPECT_EQ(r.subject, "Treffen");
  EXPECT_EQ(r.date, "12.03.94");
  EXPECT_EQ(r.size, 500);
  EXPECT_EQ(r.file_time, 0x1234u);
  EXPECT_EQ(r.mark, 0);
  EXPECT_EQ(r.file_name, "ALLE.001");

  IndexRecord f;
  k = RecognizeHeaderLines(Lines({"From: QQ2XYZWQ", "To: ALLE", "Subject: Antenne fuer 70cm",
                                  "Date: 940512"}),
                           defs, months, scanner, 77, 1, f);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(f.call, "QQ2XYZ");  // cut to 6
  EXPECT_EQ(f.subject, "Antenne fuer 70cm");
  EXPECT_EQ(f.date, "12.05.94");
}

TEST(RecognizeHeaderLines, FirstDefinedWinsAndAFailingMatchLineMovesOn) {
  HeaderDefinition a = MailgateHeader();
  a.Name = "A";
  a.SenderPattern = "From: %2s";  // tells which one applied
  HeaderDefinition b = MailgateHeader();
  Definitions defs;
  defs.HeaderTable = {a, b};
  MonthNames months;
  Scanner scanner;
  MessageLines m = Lines({"From: QQ2XYZ", "To: ALLE", "Subject: x", "Date: 940512"});
  IndexRecord r;
  EXPECT_EQ(RecognizeHeaderLines(m, defs, months, scanner, 0, 0, r), 0);
  EXPECT_EQ(r.call, "QQ");

  defs.HeaderTable[0].MatchLines.push_back({2, "Betreff: %s"});  // fails on line 2
  IndexRecord s;
  EXPECT_EQ(RecognizeHeaderLines(m, defs, months, scanner, 0, 0, s), 1);
  EXPECT_EQ(s.call, "QQ2XYZ");
}

TEST(RecognizeHeaderLines, UnrecognisedLeavesTheRecordAsItCame) {
  Definitions defs;
  defs.HeaderTable = {MailgateHeader()};
  MonthNames months;
  Scanner scanner;
  IndexRecord r;
  r.file_name = "X.001";
  r.call = "OLD";
  r.mark = 1;
  IndexRecord before = r;
  EXPECT_EQ(RecognizeHeaderLines(Lines({"Hallo"}), defs, months, scanner, 999, 7, r), -1);
  EXPECT_EQ(r, before);
}

TEST(RecognizeHeaderLines, MissingLinesAreEmptyAndBadOffsetsNeverMatch) {
  HeaderDefinition h = MailgateHeader();
  h.MatchLines.clear();
  h.SenderLine = 5;  // beyond a three-line message
  h.DateForm = 7;    // no date
  HeaderDefinition bad = MailgateHeader();
  bad.IdLine = 12;
  Definitions defs;
  defs.HeaderTable = {bad, h};
  MonthNames months;
  Scanner scanner;
  IndexRecord r;
  r.date = "keep";
  EXPECT_EQ(RecognizeHeaderLines(Lines({"From: QQ2XYZ", "To: ALLE", "x"}), defs, months, scanner,
                                 3, 3, r),
            1);
  EXPECT_EQ(r.call, "");  // "From: %s" on an empty line gives nothing
  EXPECT_EQ(r.date, "keep");
  EXPECT_EQ(LineAt(MessageLines{}, -1), "");
  EXPECT_EQ(LineAt(MessageLines{}, 10), "");
}

TEST(RecognizeHeaderLines, CallMacroStandsInPatterns) {
  HeaderDefinition h = MailgateHeader();
  h.MatchLines = {{1, "To: %M"}};
  Definitions defs;
  defs.HeaderTable = {h};
  MonthNames months;
  Scanner scanner;
  scanner.SetCallMacro("qq1abc");
  IndexRecord r;
  EXPECT_EQ(RecognizeHeaderLines(Lines({"From: QQ2XYZ", "To: QQ1ABC"}), defs, months, scanner, 0, 0,
                                 r),
            0);
  scanner.SetCallMacro("QQ9ZZ");
  EXPECT_EQ(RecognizeHeaderLines(Lines({"From: QQ2XYZ", "To: QQ1ABC"}), defs, months, scanner, 0, 0,
                                 r),
            -1);
}

TEST(RecognizeHeaderLines, WithAnIndexTheSameDefinitionWins) {
  HeaderDefinition led = MailgateHeader();
  led.Name = "LED";
  led.IdPattern = "%s de %M BBS";
  led.MatchLines = {};
  HeaderDefinition below = MailgateHeader();
  below.Name = "BELOW";
  below.IdLine = 1;
  below.IdPattern = "=== %s";
  below.MatchLines = {};
  Definitions defs;
  defs.HeaderTable = {led, NordboxHeader(), below, MailgateHeader()};
  MonthNames months;
  Scanner scanner;
  HeaderIndex index(defs, scanner);
  struct Row {
    const char* call;
    MessageLines lines;
    int k;
    const char* note;
  } rows[] = {
      {"QQ1ABC", Lines({"QQ2XYZ de QQ1ABC BBS", "=== x"}), 0, "led by a conversion, the call put in"},
      {"QQ9ZZ", Lines({"QQ2XYZ de QQ1ABC BBS", "=== x"}), 2, "another call: the index is made afresh"},
      {"QQ9ZZ", Lines({"QQ2XYZ de QQ9ZZ BBS"}), 0, "and finds the new call"},
      {"QQ9ZZ", Lines({"From: QQ2XYZ", "=== x"}), 2, "the definition on line 1 before the one on line 0"},
      {"QQ9ZZ", Lines({"nichts", "auch nichts"}), -1, "none"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    scanner.SetCallMacro(r.call);
    IndexRecord plain, indexed;
    plain.subject = indexed.subject = "before";
    EXPECT_EQ(RecognizeHeaderLines(r.lines, defs, months, scanner, 7, 9, plain), r.k);
    EXPECT_EQ(RecognizeHeaderLines(r.lines, defs, months, scanner, 7, 9, indexed, &index), r.k);
    EXPECT_EQ(indexed.call, plain.call);
    EXPECT_EQ(indexed.subject, plain.subject);
    EXPECT_EQ(indexed.date, plain.date);
    EXPECT_EQ(indexed.size, plain.size);
  }
}

}  // namespace
}  // namespace velk
