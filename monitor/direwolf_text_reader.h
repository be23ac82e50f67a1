// Direwolf's printed monitor: what the soundcard modem writes on its
// terminal while it decodes (or sends) frames.
//
// A frame is one line: the channel in brackets (received "[0.3]", with
// the receiving decoder, or "[0]"; sent "[0L]", "[0H]"; a time stamp may
// stand inside the brackets), the calls as "source>destination", the path
// after commas (the last repeated digipeater marked "*": those before it
// were repeated too), ":", then
//
//   (I cmd, n(s)=0, n(r)=0, p=0, pid=0xf0)Zeile 0 vom QSO<0x0d>
//   (RR res, n(r)=3, f=1)
//   (SABM cmd, p=1)
//
// the frame's type, command or response, its sequence numbers, poll/final
// bit and protocol, and after the ")" its text; a UI frame direwolf takes
// for APRS has no parentheses, its text follows the ":" directly.  Bytes
// that are no printable ASCII are printed "<0xNN>" and read back as the
// byte.  With direwolf's "-d u" the text is printed a second time on the
// next line, there with every such byte as "<0xNN>": that line is the
// text then.  Colour sequences (-t 1) are taken out first.  Everything
// else (audio levels, APRS decoding, start-up lines) belongs to no frame;
// lines that begin with a channel but cannot be read are counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/monitor_frame.h"

namespace velk {

/// Reads one of direwolf's frame lines into frame and its printed text
/// into text (still with its "<0xNN>"); false for any other line.
bool ParseDirewolfLine(std::string_view line, MonitorFrame& frame, std::string& text);

/// Whether the line begins with a channel in brackets ("[0.3] ...").
bool LooksLikeDirewolfLine(std::string_view line);

/// Direwolf's printed text as bytes: "<0xNN>" gives the byte NN.
std::string DirewolfBytes(std::string_view printed);

class DirewolfTextReader {
 public:
  explicit DirewolfTextReader(FrameSink& sink) : sink_(sink) {}
  /// One line of the printout.
  void Line(std::string_view line);
  /// The end of the printout: the last frame is handed on.
  void End();
  /// Frame lines that could not be read.
  int64_t skipped() const { return skipped_; }

 private:
  void Emit();

  FrameSink& sink_;
  ConnectionModes modes_;
  MonitorFrame frame_;
  std::string text_;       // frame_'s text as printed on its line
  bool pending_ = false;   // frame_ waits: its text may follow on the next line
  int64_t skipped_ = 0;
};

}  // namespace velk
