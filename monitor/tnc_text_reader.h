// A terminal's monitor text: the monitor of a TNC in terminal mode, as a
// terminal program saved it.
//
// Each frame is a header line from the line's first column,
//
//   fm QQ1ABC to QQ2XYZ ctl I23 pid F0
//   fm QQ1ABC to QQ2XYZ via QQ3DIG* QQ4DIG ctl RR1v
//
// (a word after "fm", "to" and the next word, "ctl" and the control field,
// then what the TNC adds), and the frame's text on the lines after it, up
// to the next header.  A line is a header when it has the form "fm %s to
// %s ctl %3s"; one with a digipeater part between the calls and "ctl" is
// read as a frame with that path.  Control fields are read with
// ParseControlText: a field beginning with "I" is an I frame whose third
// character is N(S).  Text before the first header belongs to no frame.
//
// The reader hands each header on as a frame record at once and the text
// lines after it one by one (FrameSink::MoreText), so a frame followed by
// a megabyte of text costs no memory.
#pragma once

#include <string_view>

#include "monitor/monitor_frame.h"

namespace velk {

class TncTextReader {
 public:
  explicit TncTextReader(FrameSink& sink) : sink_(sink) {}
  /// One line of the capture, as the line reader gives it.
  void Line(std::string_view line);

 private:
  // A line that begins as a header does: a header, or text after all.
  void HeaderLine(std::string_view line);

  FrameSink& sink_;
  ConnectionModes modes_;
  MonitorFrame frame_;  // reused, so a header costs no allocation
  bool started_ = false;  // a header has been seen
};

/// Reads the header form of a TNC's monitor line into frame (calls, path,
/// control field, protocol, header_line); false for any other line.
bool ParseTncHeader(std::string_view line, MonitorFrame& frame);

/// What the pattern scanner gives for line against "fm %s to %s ctl %3s"
/// (ScanPatternView): the three characters after "ctl " (fewer at the
/// line's end, "ok" when none are left), empty when the line has another
/// form.  One pass over the line, without the scanner's general walk of
/// the pattern: every header of a capture goes through here.
std::string_view TncHeaderControl(std::string_view line);

}  // namespace velk
