// Tests of the frame record: the TNC's printed control field and header
// both ways, the text lines of an information field, and the connections
// opened with SABME.
#include "monitor/monitor_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
namespace {

TEST(ControlText, PrintedAndReadBack) {
  struct Case {
    FrameType type;
    FrameRole role;
    bool pf;
    int nr, ns;
    std::string text;
  };
  const Case cases[] = {
      {FrameType::kI, FrameRole::kCommand, false, 2, 3, "I23^"},
      {FrameType::kI, FrameRole::kCommand, true, 0, 7, "I07+"},
      {FrameType::kI, FrameRole::kUnknown, false, 5, 1, "I51"},
      {FrameType::kRR, FrameRole::kResponse, false, 1, 0, "RR1v"},
      {FrameType::kRNR, FrameRole::kResponse, true, 4, 0, "RNR4-"},
      {FrameType::kREJ, FrameRole::kCommand, false, 7, 0, "REJ7^"},
      {FrameType::kSREJ, FrameRole::kCommand, true, 0, 0, "SREJ0+"},
      {FrameType::kSABM, FrameRole::kCommand, true, 0, 0, "SABM+"},
      {FrameType::kSABME, FrameRole::kCommand, true, 0, 0, "SABME+"},
      {FrameType::kUA, FrameRole::kResponse, true, 0, 0, "UA-"},
      {FrameType::kDM, FrameRole::kResponse, false, 0, 0, "DMv"},
      {FrameType::kDISC, FrameRole::kUnknown, false, 0, 0, "DISC"},
      {FrameType::kUI, FrameRole::kCommand, false, 0, 0, "UI^"},
      {FrameType::kFRMR, FrameRole::kResponse, false, 0, 0, "FRMRv"},
      {FrameType::kXID, FrameRole::kCommand, true, 0, 0, "XID+"},
      {FrameType::kTEST, FrameRole::kCommand, false, 0, 0, "TEST^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MonitorFrame f;
    f.type = c.type;
    f.role = c.role;
    f.poll_final = c.pf;
    f.nr = c.nr;
    f.ns = c.ns;
    EXPECT_EQ(ControlText(f), c.text);
    MonitorFrame back;
    ParseControlText(c.text, back);
    EXPECT_EQ(back.type, c.type);
    EXPECT_EQ(back.role, c.role);
    EXPECT_EQ(back.poll_final, c.pf);
    EXPECT_EQ(back.nr, c.nr);
    EXPECT_EQ(back.ns, c.ns);
  }
}

TEST(ParseControlText, WhatATncMayPrint) {
  struct Case {
    std::string word;
    FrameType type;
    int ns;
  };
  const Case cases[] = {
      {"I0x", FrameType::kI, 0},   // no digit: N(S) 0
      {"I09", FrameType::kI, 9},   // no slot; the splitter starts nothing with it
      {"I", FrameType::kI, 0},
      {"XYZ+", FrameType::kUnknown, 0},
      {"", FrameType::kUnknown, 0},
      {"SABMx", FrameType::kSABM, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    MonitorFrame f;
    ParseControlText(c.word, f);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.ns, c.ns);
  }
}

TEST(ParsePidText, HexOfOneOrTwoDigits) {
  EXPECT_EQ(ParsePidText("F0"), 0xF0);
  EXPECT_EQ(ParsePidText("cf"), 0xCF);
  EXPECT_EQ(ParsePidText("pid=F0(Text)"), 0xF0);
  EXPECT_EQ(ParsePidText("pid=1(X.25)"), 0x01);
  EXPECT_EQ(ParsePidText("pid=3DF0(Text)"), -1);  // quoted-printable: read as it stands
  // A long run of digits overflowed the value while it was read.
  EXPECT_EQ(ParsePidText("pid=F0F0F0F0F0F0F0F0(Text)"), -1);
  EXPECT_EQ(ParsePidText("F0,"), -1);
  EXPECT_EQ(ParsePidText(""), -1);
}

TEST(TncHeaderLine, CallsPathControlAndProtocol) {
  MonitorFrame f;
  f.from = "QQ1ABC-3";
  f.to = "QQ2XYZ";
  f.type = FrameType::kI;
  f.role = FrameRole::kCommand;
  f.nr = 2;
  f.ns = 5;
  f.pid = 0xF0;
  EXPECT_EQ(TncHeaderLine(f), "fm QQ1ABC-3 to QQ2XYZ ctl I25^ pid F0");
  f.via = {{"QQ3DIG", true}, {"QQ4DIG-1", false}};
  f.pid = 0x08;
  EXPECT_EQ(TncHeaderLine(f), "fm QQ1ABC-3 to QQ2XYZ via QQ3DIG* QQ4DIG-1 ctl I25^ pid 08");
  f.via.clear();
  f.type = FrameType::kDM;
  f.role = FrameRole::kResponse;
  f.pid = -1;
  EXPECT_EQ(TncHeaderLine(f), "fm QQ1ABC-3 to QQ2XYZ ctl DMv");
}

TEST(SetFrameText, LinesAsTheLineReaderCutsAPrintout) {
  struct Case {
    std::string info;
    std::vector<std::string> lines;
    const char* note;
  };
  const std::string x255(255, 'x');
  const Case cases[] = {
      {"", {}, "no text"},
      {"Hallo\r", {"Hallo"}, "one line"},
      {"Hallo", {"Hallo"}, "the printout ends the last line"},
      {"a\rb\r\rc", {"a", "b", "", "c"}, "an empty line inside"},
      {"a\r\nb\r\n", {"a", "b"}, "CR LF is one line end"},
      {std::string("a\x84\0b", 4), {std::string("a\x84\0b", 4)}, "bytes as they are"},
      {x255 + "yz\r", {x255, "yz"}, "a line longer than 255 characters goes on in the next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    MonitorFrame f;
    f.lines = {"old"};
    SetFrameText(f, c.info);
    EXPECT_EQ(f.lines, c.lines);
  }
}

TEST(ConnectionModes, SabmeMarksBothDirectionsUntilTheConnectionEnds) {
  ConnectionModes m;
  EXPECT_FALSE(m.Note("A", "B", FrameType::kI));
  EXPECT_TRUE(m.Note("A", "B", FrameType::kSABME));
  EXPECT_TRUE(m.Extended("B", "A"));
  EXPECT_TRUE(m.Note("B", "A", FrameType::kUA));
  EXPECT_TRUE(m.Note("A", "B", FrameType::kI));
  EXPECT_FALSE(m.Note("A", "C", FrameType::kI));  // another connection
  EXPECT_TRUE(m.Note("B", "A", FrameType::kDISC));  // the end still belongs to it
  EXPECT_FALSE(m.Note("A", "B", FrameType::kUA));
  EXPECT_FALSE(m.Note("A", "B", FrameType::kI));

  EXPECT_TRUE(m.Note("A", "B", FrameType::kSABME));
  EXPECT_TRUE(m.Note("A", "B", FrameType::kDM));
  EXPECT_FALSE(m.Extended("A", "B"));
  EXPECT_TRUE(m.Note("A", "B", FrameType::kSABME));
  EXPECT_FALSE(m.Note("A", "B", FrameType::kSABM));  // a new connection, modulo 8
  EXPECT_FALSE(m.Note("A", "B", FrameType::kI));
}

}  // namespace
}  // namespace velk
