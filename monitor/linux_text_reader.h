// The text of Linux monitor tools (listen and the like, (X)Net's monitor),
// as it was saved or posted.
//
// A header line has the TNC's form after a port name and ":" (and blanks,
// or nothing), and the tool adds fields after the control field:
//
//   d710: fm K6FB-7 to KI6ZHD ctl I00^ pid=F0(Text) len 80 14:12:57.048799
//   1:fm IW7CFD to IW2OHX-12 via IW2OHX-13* ctl I10^ pid F0 [2] - 17.05.26 10:33:32
//
// "len N" or "[N]" give the length of the frame's text.  The text follows
// on the next lines in one of three forms:
//
//   hex dump    "0000 50 43 2F ... PC/FlexNet" (an offset, up to 16 bytes in
//               hex, then the bytes as characters): the bytes are read
//               from the hex digits, exactly;
//   ASCII dump  "0000  P2P only; note that ..." (an offset, two blanks, the
//               characters): the characters as they stand;
//   plain       the text itself, one line per line of the frame (the line
//               ends are the frame's CRs).
//
// A dump line counts only where its offset is the number of bytes read so
// far.  Plain lines are frame text only in frames whose protocol is text
// (pid F0 or "(Text)"): in other frames the tool prints what it decoded
// (X.25, NET/ROM), which is not the frame's bytes.  Once the text has the
// length the header gives, further lines belong to no frame; without a
// length, lines holding nothing but a time stamp belong to none either.
// No-break spaces (UTF-8 C2 A0) that mail programs put into dumps count as
// blanks.  A trace quoted in a mail ("> " before every line) is read with
// the quote taken off; lines without it belong to no frame.
//
// Each frame is handed on when its text is complete (at the next header or
// the end), with the TNC's header line.  Header lines that begin like one
// ("fm " after the port, "ctl" in them) but cannot be read are skipped and
// counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/monitor_frame.h"

namespace velk {

/// What a Linux monitor header line gives besides the frame record.
struct LinuxHeader {
  size_t quote = 0;     // bytes of the mail quote before it ("> ")
  bool port = false;    // a port name came before "fm"
  int64_t length = -1;  // the text's length, -1 when not given
  bool text_pid = false;  // the protocol is text
};

/// Reads a Linux monitor tool's header line into frame and head; false for
/// any other line.
bool ParseLinuxHeader(std::string_view line, MonitorFrame& frame, LinuxHeader& head);

/// Whether the line begins like a monitor header (after the quote and the
/// port: "fm ", with " ctl " in it), whether or not it can be read.
bool LooksLikeLinuxHeader(std::string_view line);

class LinuxTextReader {
 public:
  explicit LinuxTextReader(FrameSink& sink) : sink_(sink) {}
  /// One line of the printout.
  void Line(std::string_view line);
  /// The end of the printout: the last frame is handed on.
  void End();
  /// Header lines that could not be read.
  int64_t skipped() const { return skipped_; }

 private:
  enum class Dump { kNone, kHex, kAscii };
  void Emit();
  void TextLine(std::string_view line);

  FrameSink& sink_;
  ConnectionModes modes_;
  MonitorFrame frame_;
  LinuxHeader head_;
  std::string quote_;  // the frame's header's quote
  std::string info_;   // the frame's text so far
  Dump dump_ = Dump::kNone;
  bool open_ = false;  // frame_ waits for its text
  int64_t skipped_ = 0;
};

/// Reads one hex dump line whose offset is `offset`: appends its bytes to
/// out; false (out unchanged) when the line is no such line.
bool ReadHexDumpLine(std::string_view line, size_t offset, std::string& out);

/// Reads one ASCII dump line whose offset is `offset`: appends its
/// characters to out; false when the line is no such line.
bool ReadAsciiDumpLine(std::string_view line, size_t offset, std::string& out);

/// A line holding nothing but a time stamp ("12:08:23", "17.05.26 10:33:32").
bool IsTimeStampLine(std::string_view line);

}  // namespace velk
