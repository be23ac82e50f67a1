// Tests of the AX.25 frame decoder: address fields, C and has-been-repeated
// bits, I, S and U control fields modulo 8 and 128, and malformed frames;
// the encoder round trip.
#include "monitor/ax25_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/monitor_frames.h"

namespace velk {
namespace {

using testing::IFrame;
using testing::OtherFrame;
using testing::SentFrame;

// An address as bytes: the call shifted, the SSID byte as given.
std::string Address(const std::string& call, uint8_t ssid_byte) {
  std::string a;
  for (size_t i = 0; i < 6; ++i) a += static_cast<char>((i < call.size() ? call[i] : ' ') << 1);
  return a + static_cast<char>(ssid_byte);
}

TEST(DecodeAx25, AddressesAndControlFields) {
  struct Case {
    std::string bytes;
    std::string header;
    std::vector<std::string> lines;
    const char* note;
  };
  const std::string dst = Address("QQ2XYZ", 0xE0), src = Address("QQ1ABC", 0x61 | (3 << 1));
  const std::string src_more = Address("QQ1ABC", 0x60 | (3 << 1));
  const Case cases[] = {
      {dst + src + "\x22\xF0" "Hallo\r", "fm QQ1ABC-3 to QQ2XYZ ctl I11^ pid F0", {"Hallo"},
       "I frame, command: destination C bit"},
      {Address("QQ2XYZ", 0x60) + Address("QQ1ABC", 0xE1) + "\x51", "fm QQ1ABC to QQ2XYZ ctl RR2-",
       {}, "RR response with final bit"},
      {Address("QQ2XYZ", 0x60) + Address("QQ1ABC", 0x61) + "\x3F", "fm QQ1ABC to QQ2XYZ ctl SABM",
       {}, "AX.25 1.x: equal C bits, no mark"},
      {dst + src_more + Address("QQ3DIG", 0xE0) + Address("QQ4DIG", 0x61 | (15 << 1)) + "\x43",
       "fm QQ1ABC-3 to QQ2XYZ via QQ3DIG* QQ4DIG-15 ctl DISC^", {}, "a path, the first repeated"},
      {dst + src + "\x03\xCF" "\xff" "NODE", "fm QQ1ABC-3 to QQ2XYZ ctl UI^ pid CF", {"\xff" "NODE"},
       "UI frame of another protocol"},
      {dst + src + "\x89", "fm QQ1ABC-3 to QQ2XYZ ctl REJ4^", {}, "REJ"},
      {dst + src + "\x0D", "fm QQ1ABC-3 to QQ2XYZ ctl SREJ0^", {}, "SREJ"},
      {dst + src + "\x1F", "fm QQ1ABC-3 to QQ2XYZ ctl DM+", {}, "DM with poll bit"},
      {dst + src + "\x87" "abc", "fm QQ1ABC-3 to QQ2XYZ ctl FRMR^", {"abc"}, "FRMR with its bytes"},
      {dst + src + "\xE3", "fm QQ1ABC-3 to QQ2XYZ ctl TEST^", {}, "TEST"},
      {dst + src + "\xAF", "fm QQ1ABC-3 to QQ2XYZ ctl XID^", {}, "XID"},
      {dst + src + "\x07", "fm QQ1ABC-3 to QQ2XYZ ctl ?^", {}, "an unknown U frame"},
      {dst + src + std::string("\x00\xF0", 2) + std::string(256, 'x'), "fm QQ1ABC-3 to QQ2XYZ ctl I00^ pid F0",
       {std::string(255, 'x'), "x"}, "256 bytes of information"},
      {Address("CQ", 0xE0) + Address("Q1", 0x61) + "\x03\xF0", "fm Q1 to CQ ctl UI^ pid F0", {},
       "short calls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ConnectionModes modes;
    MonitorFrame f;
    ASSERT_EQ(DecodeAx25(c.bytes, modes, f), Ax25Fault::kNone);
    EXPECT_EQ(f.header_line, c.header);
    EXPECT_EQ(f.lines, c.lines);
    EXPECT_FALSE(f.modulo128);
  }
}

TEST(DecodeAx25, MalformedFrames) {
  struct Case {
    std::string bytes;
    Ax25Fault fault;
    const char* note;
  };
  const std::string dst = Address("QQ2XYZ", 0xE0), src = Address("QQ1ABC", 0x61);
  const std::string digi = Address("QQ3DIG", 0x60);
  std::string ten_digis;
  for (int i = 0; i < 9; ++i) ten_digis += digi;
  const Case cases[] = {
      {"", Ax25Fault::kTooShort, "0 bytes"},
      {dst + src, Ax25Fault::kTooShort, "no control field"},
      {dst + Address("QQ1ABC", 0x60) + "\x03\xF0" "bdfhjlnp", Ax25Fault::kNoAddressEnd,
       "no address with the end bit"},
      {dst + Address("QQ1ABC", 0x60) + digi + digi, Ax25Fault::kNoAddressEnd, "the frame ends in the addresses"},
      {dst + Address("QQ1ABC", 0x60) + ten_digis + "\x03", Ax25Fault::kTooManyDigis, "nine digipeaters"},
      {std::string(1, '\x01') + dst.substr(1) + src + "\x03\xF0", Ax25Fault::kBadCall,
       "bit 0 set inside a call"},
      {std::string(6, '\x40') + '\xE0' + src + "\x03\xF0", Ax25Fault::kBadCall, "a call of blanks"},
      {std::string(6, '\x02') + '\xE0' + src + "\x03\xF0", Ax25Fault::kBadCall, "control characters"},
      {dst + src + std::string(1, '\0'), Ax25Fault::kNoProtocol, "an I frame without protocol"},
      {dst + src + "\x03", Ax25Fault::kNoProtocol, "a UI frame without protocol"},
      {dst + src + std::string("\x00\xF0", 2) + std::string(257, 'x'), Ax25Fault::kInfoTooLong, "257 bytes of information"},
      {dst + src + std::string("\x00\xF0", 2) + std::string(400 - 16, 'x'), Ax25Fault::kInfoTooLong, "a frame of 400 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ConnectionModes modes;
    MonitorFrame f;
    EXPECT_EQ(DecodeAx25(c.bytes, modes, f), c.fault);
  }
}

TEST(DecodeAx25, ControlFieldsOfSabmeConnectionsHaveTwoBytes) {
  ConnectionModes modes;
  MonitorFrame f;
  const std::string ab = Address("QQ2XYZ", 0xE0) + Address("QQ1ABC", 0x61);
  const std::string ba = Address("QQ1ABC", 0x60) + Address("QQ2XYZ", 0xE1);
  ASSERT_EQ(DecodeAx25(ab + "\x7F", modes, f), Ax25Fault::kNone);
  EXPECT_EQ(f.type, FrameType::kSABME);
  EXPECT_TRUE(f.modulo128);
  // N(S) 100, N(R) 5 with P: two bytes, then the protocol.
  ASSERT_EQ(DecodeAx25(ab + std::string("\xC8\x0B\xF0" "x", 4), modes, f), Ax25Fault::kNone);
  EXPECT_EQ(f.type, FrameType::kI);
  EXPECT_EQ(f.ns, 100);
  EXPECT_EQ(f.nr, 5);
  EXPECT_TRUE(f.poll_final);
  EXPECT_EQ(f.pid, 0xF0);
  EXPECT_EQ(f.lines, std::vector<std::string>{"x"});
  EXPECT_TRUE(f.modulo128);
  ASSERT_EQ(DecodeAx25(ba + std::string("\x09\x50", 2), modes, f), Ax25Fault::kNone);  // REJ N(R) 40
  EXPECT_EQ(f.type, FrameType::kREJ);
  EXPECT_EQ(f.nr, 40);
  EXPECT_EQ(f.header_line, "fm QQ2XYZ to QQ1ABC ctl REJ40v");
  ASSERT_EQ(DecodeAx25(ba + "\x53", modes, f), Ax25Fault::kNone);  // DISC ends the connection
  ASSERT_EQ(DecodeAx25(ab + std::string("\x02\xF0" "y", 3), modes, f), Ax25Fault::kNone);
  EXPECT_FALSE(f.modulo128);
  EXPECT_EQ(f.ns, 1);
  EXPECT_EQ(f.lines, std::vector<std::string>{"y"});
}

TEST(EncodeAx25, DecodesToTheSameRecord) {
  MonitorFrame ext = IFrame("QQ1ABC", "QQ2XYZ", 100, 77, "").frame;
  ext.modulo128 = true;
  const std::vector<SentFrame> frames = {
      IFrame("QQ1ABC-15", "QQ2XYZ", 5, 3, "Hallo\rWelt"),
      IFrame("QQ1ABC", "QQ2XYZ-1", 0, 0, "via", {{"QQ3DIG-2", true}, {"QQ4DIG", false}}),
      OtherFrame("QQ2XYZ", "QQ1ABC", FrameType::kRNR, FrameRole::kResponse, true, 6),
      OtherFrame("QQ2XYZ", "QQ1ABC", FrameType::kUA, FrameRole::kResponse, true),
      OtherFrame("QQ2XYZ", "QQ1ABC", FrameType::kSABM, FrameRole::kUnknown, false),
      OtherFrame("QQ2XYZ", "BEACON", FrameType::kUI, FrameRole::kCommand, false, 0, "Bake"),
  };
  for (const SentFrame& s : frames) {
    SCOPED_TRACE(s.frame.header_line);
    ConnectionModes modes;
    MonitorFrame back;
    ASSERT_EQ(DecodeAx25(EncodeAx25(s.frame, s.info), modes, back), Ax25Fault::kNone);
    MonitorFrame expected = s.frame;
    SetFrameText(expected, s.info);
    EXPECT_EQ(back, expected);
  }
  ConnectionModes modes;
  modes.Note("QQ1ABC", "QQ2XYZ", FrameType::kSABME);
  MonitorFrame back;
  ASSERT_EQ(DecodeAx25(EncodeAx25(ext, ""), modes, back), Ax25Fault::kNone);
  EXPECT_EQ(back.ns, 100);
  EXPECT_EQ(back.nr, 77);
  EXPECT_TRUE(back.modulo128);
}

}  // namespace
}  // namespace velk
