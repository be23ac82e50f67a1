// The look-ahead window over a line stream: ten lines, line 0 the current
// line, lines 1..9 the ones after it.  Definitions match patterns at line
// offsets of it; an offset outside 0..9 reads as the empty line.
//
// The window first holds the stream's first lines at 1..9; each Next
// moves every line up by one (line 0 goes) and reads the next line into
// line 9, the empty line once the stream has ended.  Line 0 is thus each
// line of the stream in turn and, last, one empty line after them; then
// Next says no more.  A stream of N lines gives N + 1 current lines.
//
// The lines are a ring: moving on copies no line and allocates nothing.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pstring.h"
#include "text/line_reader.h"

namespace velk {

inline constexpr int kWindowLines = 10;

class LineWindow {
 public:
  /// Reads the stream's first lines (up to nine) into lines 1..9.
  explicit LineWindow(LineReader& reader);
  LineWindow(const LineWindow&) = delete;
  LineWindow& operator=(const LineWindow&) = delete;

  /// Moves on by one line; false (and nothing moves) when the empty line
  /// after the stream's end has been line 0.
  bool Next();

  /// Line i, the empty line for an offset outside 0..9.
  const PString& At(int i) const {
    if (i < 0 || i >= kWindowLines) return empty_;
    return Slot(i);
  }
  const PString& operator[](int i) const { return At(i); }
  /// Line 0, which its user may rewrite (it is gone after Next).
  PString& Current() { return ring_[static_cast<size_t>(base_)]; }
  /// Lines read from the stream so far.
  int64_t LinesRead() const { return lines_read_; }

 private:
  const PString& Slot(int i) const { return ring_[static_cast<size_t>((base_ + i) % kWindowLines)]; }

  LineReader& reader_;
  std::array<PString, kWindowLines> ring_{};
  int base_ = 0;
  // Lines of the window still to become line 0, the coming empty one too.
  int lines_left_ = 1;
  int64_t lines_read_ = 0;
  const PString empty_;
};

}  // namespace velk
