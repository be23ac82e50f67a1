// Tests of the Linux monitor text reader: header lines with their ports,
// lengths and protocols, the dump forms, and the text of whole traces in
// the forms listen and (X)Net print (headers only, plain text, ASCII dump,
// hex dump, a decoded X.25 frame with a dump a mail program changed, a
// quoted-printable trace, a trace quoted in a mail).
#include "monitor/linux_text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/monitor_frames.h"

namespace velk {
namespace {


std::vector<MonitorFrame> Read(std::string_view text, int64_t* skipped = nullptr) {
  return testing::ReadPrintout<LinuxTextReader>(text, skipped);
}

TEST(ParseLinuxHeader, PortsLengthsAndProtocols) {
  struct Case {
    std::string line;
    bool ok;
    std::string header;  // the TNC's header line
    int64_t length;
    bool text_pid;
    size_t quote;
  };
  const Case cases[] = {
      {"d710: fm QQ1ABC-7 to QQ2XYZ ctl I00^ pid=F0(Text) len 80 14:12:57.048799", true,
       "fm QQ1ABC-7 to QQ2XYZ ctl I00^ pid F0", 80, true, 0},
      {"nino: fm QQ1ABC to QQ2XYZ ctl RR1v 21:01:38.125616 ", true, "fm QQ1ABC to QQ2XYZ ctl RR1v", -1,
       false, 0},
      {"1:fm QQ1ABC to QQ2XYZ-12 via QQ3DIG-13* QQ4DIG-14* ctl I10^ pid F0 [2] - 17.05.26 10:33:32",
       true, "fm QQ1ABC to QQ2XYZ-12 via QQ3DIG-13* QQ4DIG-14* ctl I10^ pid F0", 2, true, 0},
      {"axip: fm QQ1ABC-8 to QQ2XYZ ctl I77+ pid=3DF0(Text) len 160 12:08:23", true,
       "fm QQ1ABC-8 to QQ2XYZ ctl I77+", 160, true, 0},
      {"axudp: fm QQ1ABC-9 to QQ2XYZ-9 ctl I22+ pid=1(X.25) len 179 15:25:04.182222", true,
       "fm QQ1ABC-9 to QQ2XYZ-9 ctl I22+ pid 01", 179, false, 0},
      {"1:fm QQ1ABC to NODES ctl UI^ pid CF [238] - 17.05.26 10:33:34", true,
       "fm QQ1ABC to NODES ctl UI^ pid CF", 238, false, 0},
      {"> > d710: fm QQ1ABC to QQ2XYZ ctl SABM+ 14:12:54", true, "fm QQ1ABC to QQ2XYZ ctl SABM+", -1,
       false, 4},
      {"fm QQ1ABC to QQ2XYZ ctl DMv", true, "fm QQ1ABC to QQ2XYZ ctl DMv", -1, false, 0},
      {"fm F6BVP-0   @2080,175520", false, "", -1, false, 0},
      {"X.25: LCI 001 : CALL ACCEPTED", false, "", -1, false, 0},
      {"averyveryverylongport: fm QQ1ABC to QQ2XYZ ctl DMv", false, "", -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    MonitorFrame f;
    LinuxHeader h;
    ASSERT_EQ(ParseLinuxHeader(c.line, f, h), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(f.header_line, c.header);
    EXPECT_EQ(h.length, c.length);
    EXPECT_EQ(h.text_pid, c.text_pid);
    EXPECT_EQ(h.quote, c.quote);
  }
}

TEST(ReadHexDumpLine, TheFormsOfDumpLines) {
  struct Case {
    std::string line;
    size_t offset;
    bool ok;
    std::string bytes;
    const char* note;
  };
  const std::string nbsp = "\xC2\xA0";
  const Case cases[] = {
      {"0000 31 30 0D                                        10.             ", 0, true, "10\r",
       "(X)Net: padded bytes and characters"},
      {"0010 50 43 2F 46 6C 65 78 4E 65 74 20 28 3F 29 20 56 PC/FlexNet (?) V", 16, true,
       "PC/FlexNet (?) V", "sixteen bytes, one blank before the characters"},
      {"0010 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20                 ", 16, true,
       std::string(16, ' '), "blanks only"},
      {"00C0 20 20 20 20 20 20 20 20 0D                              .       ", 0xC0, true,
       "        \r", "blanks, then a CR shown as a dot"},
      {"0000" + nbsp + " 55 73 65 72 20 63 61 6C 6C 20 3A 20 46 36 42 56" + nbsp + " | User call : F6BV", 0,
       true, "User call : F6BV", "a mail's no-break spaces, characters after a bar"},
      {"0010  50 2D 30 0D 57 65 6C 63 6F 6D 65 2F 42 69 65 6E  | P-0MWelcome/Bien", 16, true,
       "P-0\rWelcome/Bien", "a CR shown as another character"},
      {"0010 31 30 0D  10.", 0, false, "", "another offset"},
      {"0000 31 32 0D  1X.", 0, false, "", "the characters do not fit the bytes"},
      {"0000  P2P only; note that if I can't reach you", 0, false, "", "an ASCII dump"},
      {"0000  ab cd ef", 0, false, "", "hex-like text without characters column"},
      {"000 31 30", 0, false, "", "an offset of three digits"},
      {"Hallo", 0, false, "", "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::string out = "x";
    EXPECT_EQ(ReadHexDumpLine(c.line, c.offset, out), c.ok);
    EXPECT_EQ(out, "x" + c.bytes);
  }
}

TEST(ReadAsciiDumpLine, OffsetTwoBlanksCharacters) {
  std::string out;
  EXPECT_TRUE(ReadAsciiDumpLine("0000  P2P only; note", 0, out));
  EXPECT_TRUE(ReadAsciiDumpLine("000c  d P2PM", 12, out));
  EXPECT_EQ(out, "P2P only; noted P2PM");
  EXPECT_FALSE(ReadAsciiDumpLine("0040  more", 20, out));
  EXPECT_FALSE(ReadAsciiDumpLine("0014 one blank", 20, out));
  EXPECT_FALSE(ReadAsciiDumpLine("0014  ", 20, out));
  EXPECT_EQ(out, "P2P only; noted P2PM");
}

TEST(IsTimeStampLine, OnlyAStamp) {
  EXPECT_TRUE(IsTimeStampLine("12:08:23"));
  EXPECT_TRUE(IsTimeStampLine(" 17.05.26 10:33:32 "));
  EXPECT_TRUE(IsTimeStampLine("2022-03-15T21:01:33.281614"));
  EXPECT_FALSE(IsTimeStampLine("12:08 Treffen"));
  EXPECT_FALSE(IsTimeStampLine("1:2"));
  EXPECT_FALSE(IsTimeStampLine(""));
}

TEST(LinuxTextReader, PlainTextWithLengths) {
  // listen's plain form: the lines are the frame's, a frame may end
  // without CR in mid-word; the length tells where its text ends.
  const std::vector<MonitorFrame> frames = Read(
      "From: someone@example.org\n"
      "Subject: trace\n"
      "\n"
      "d710: fm QQ2XYZ to QQ1ABC-7 ctl SABM+ 14:12:54.248229\n"
      "d710: fm QQ1ABC-7 to QQ2XYZ ctl UA- 14:12:56.298294\n"
      "d710: fm QQ1ABC-7 to QQ2XYZ ctl I00^ pid=F0(Text) len 22 14:12:57.048799\n"
      "###CONNECTED TO X\n"
      "ENT\n"
      "d710: fm QQ1ABC-7 to QQ2XYZ ctl I01^ pid=F0(Text) len 9 14:13:13.134070\n"
      "C call S(\n"
      "d710: fm QQ1ABC-7 to QQ2XYZ ctl I02^ pid=F0(Text) len 5 14:13:14.124312\n"
      "tay)\n"
      "\n"
      "73 de someone\n");
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].type, FrameType::kSABM);
  EXPECT_EQ(frames[2].lines, (std::vector<std::string>{"###CONNECTED TO X", "ENT"}));
  EXPECT_EQ(frames[3].lines, std::vector<std::string>{"C call S("});
  // "tay)" and its CR make 5; the empty line and the greeting are no text.
  EXPECT_EQ(frames[4].lines, std::vector<std::string>{"tay)"});
  EXPECT_EQ(frames[4].header_line, "fm QQ1ABC-7 to QQ2XYZ ctl I02^ pid F0");
}

TEST(LinuxTextReader, AsciiDumpAndHeadersOnly) {
  // listen's ASCII dump, 64 characters a line, and a trace without text
  // (quoted-printable, read as it stands).
  const std::string line64(64, 'a');
  const std::vector<MonitorFrame> frames = Read(
      "nino: fm QQ2XYZ to QQ1ABC ctl I00^ pid=F0(Text) len 70 21:01:33.320522 \n"
      "0000  " + line64 + "\n"
      "0040  d P2PM\n"
      "nino: fm QQ1ABC to QQ2XYZ ctl RR1v 21:01:38.125616 \n"
      "axip: fm QQ3AAA-8 to QQ4BBB ctl I77+ pid=3DF0(Text) len 80 12:08:23\n"
      "axip: fm QQ4BBB to QQ3AAA-8 ctl REJ0- 12:08:23\n");
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].lines, std::vector<std::string>{line64 + "d P2PM"});
  EXPECT_TRUE(frames[2].lines.empty());
  EXPECT_EQ(frames[2].ns, 7);
  EXPECT_EQ(frames[3].type, FrameType::kREJ);
}

TEST(LinuxTextReader, HexDumpsAndDecodedFrames) {
  const std::string nbsp = "\xC2\xA0";
  const std::vector<MonitorFrame> frames = Read(
      "1:fm QQ1ABC to QQ2XYZ-12 ctl I64^ pid CE [3] - 17.05.26 10:33:07\n"
      "0000 31 30 0D                                        10.             \n"
      "\n"
      "1:fm QQ2XYZ-12 to QQ5USR via QQ3DIG-14 ctl I00^ pid F0 [18] - 17.05.26 10:33:17\n"
      "0000 69 6E 76 61 6C 69 64 20 63 6F 6D 6D 61 6E 64 0D invalid command.\n"
      "0010 3D 3E                                           =>              \n"
      "\n"
      "1:fm QQ1ABC to NODES ctl UI^ pid CF [28] - 17.05.26 10:33:34\n"
      "BC BOLNET:QQ1ABC sig: FF [28]\n"
      "CRNODE:QQ7NOD-1   via QQ8NOD-2   226\n"
      "\n"
      "axudp: fm QQ6AAA-9 to QQ7BBB-9 ctl I22+ pid=1(X.25) len 21 15:25:04.182222\n"
      "X.25: LCI 001 : DATA R0 S0" + nbsp + " len 18\n"
      "0000" + nbsp + " 55 73 65 72 0D 46 36 42 56 20 20 20 20 20 20 20" + nbsp + " | UserMF6BV       \n"
      "0010" + nbsp + " 3A 29" + nbsp + "                                          | :)\n"
      "axudp: fm QQ7BBB-9 to QQ6AAA-9 ctl RR3- 15:25:04.184195\n");
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].lines, std::vector<std::string>{"10"});
  EXPECT_EQ(frames[0].pid, 0xCE);
  EXPECT_EQ(frames[1].via, (std::vector<ViaCall>{{"QQ3DIG-14", false}}));
  EXPECT_EQ(frames[1].lines, (std::vector<std::string>{"invalid command", "=>"}));
  EXPECT_TRUE(frames[2].lines.empty());  // the tool's decoding, not the frame's bytes
  EXPECT_EQ(frames[3].lines, (std::vector<std::string>{"User", "F6BV       :)"}));
  EXPECT_EQ(frames[4].type, FrameType::kRR);
}

TEST(LinuxTextReader, AQuotedTraceAndUnreadableHeaders) {
  int64_t skipped = 0;
  const std::vector<MonitorFrame> frames = Read(
      "On Monday someone wrote:\n"
      "> d710: fm QQ1ABC to QQ2XYZ ctl I00^ pid=F0(Text) len 12 14:12:57\n"
      "> Hallo\n"
      ">\n"
      "> Welt\n"
      "d710: fm QQ1ABC to ctl I01^\n"
      "dropped: after a header that cannot be read\n"
      "> d710: fm QQ1ABC to QQ2XYZ ctl I01^ pid=F0(Text) 14:12:58\n"
      "> zwei\n"
      "unquoted: no text of the quoted trace\n"
      "> 14:13:00\n",
      &skipped);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].lines, (std::vector<std::string>{"Hallo", "", "Welt"}));
  // Without a length: every quoted line but the time stamp.
  EXPECT_EQ(frames[1].lines, std::vector<std::string>{"zwei"});
  EXPECT_EQ(skipped, 1);
}

TEST(LinuxTextReader, SabmeConnectionsAreMarked) {
  const std::vector<MonitorFrame> frames = Read(
      "ax0: fm QQ1ABC to QQ2XYZ ctl SABME+\n"
      "ax0: fm QQ1ABC to QQ2XYZ ctl I00^ pid=F0(Text) len 2\n"
      "ab\n");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[1].modulo128);
}

}  // namespace
}  // namespace velk
