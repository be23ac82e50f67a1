#include "text/line_window.h"

namespace velk {

LineWindow::LineWindow(LineReader& reader) : reader_(reader) {
  while (!reader_.Eof() && lines_left_ < kWindowLines) {
    reader_.ReadTextLine(ring_[static_cast<size_t>(lines_left_)]);
    ++lines_left_;
    ++lines_read_;
  }
}

bool LineWindow::Next() {
  if (reader_.Eof() && lines_left_ <= 0) return false;
  base_ = (base_ + 1) % kWindowLines;
  PString& incoming = ring_[static_cast<size_t>((base_ + kWindowLines - 1) % kWindowLines)];
  if (reader_.Eof()) {
    incoming.clear();
    --lines_left_;
  } else {
    reader_.ReadTextLine(incoming);
    ++lines_read_;
  }
  return true;
}

}  // namespace velk
