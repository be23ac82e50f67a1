// Lines of a tool's printout, cut from bytes that arrive in pieces.
//
// Linux monitor tools and modems print lines of any length, ended by LF
// (CR LF and CR alone also end a line, so a printout that went through a
// mail or another system reads the same: the line reader's rule,
// line_split.h).  Unlike the line reader of
// captures there is no 255-character limit: a line is cut only beyond
// kMaxPrintoutLine bytes, the rest coming as a line of its own.  Bytes are
// taken as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/line_split.h"

namespace velk {

inline constexpr size_t kMaxPrintoutLine = 64 * 1024;

class PrintoutLines {
 public:
  /// Takes the next bytes; calls on_line(std::string_view) for every line
  /// they complete.
  template <class F>
  void Feed(std::string_view bytes, F&& on_line);
  /// The end of the bytes: the last line, if it has no line end.
  template <class F>
  void End(F&& on_line);

 private:
  std::string line_;
  bool after_cr_ = false;  // the last byte was a CR: an LF now belongs to it
};

template <class F>
void PrintoutLines::Feed(std::string_view bytes, F&& on_line) {
  size_t i = 0;
  if (after_cr_ && !bytes.empty()) {
    after_cr_ = false;
    if (bytes[0] == '\n') i = 1;
  }
  while (i < bytes.size()) {
    const size_t rest = bytes.size() - i;
    const line_split::LineEnd found = line_split::FindLineEnd(bytes.data() + i, rest, rest);
    std::string_view piece = bytes.substr(i, found.at);
    while (line_.size() + piece.size() > kMaxPrintoutLine) {
      const size_t fits = kMaxPrintoutLine - line_.size();
      line_.append(piece.substr(0, fits));
      on_line(std::string_view(line_));
      line_.clear();
      piece.remove_prefix(fits);
    }
    line_.append(piece);
    if (found.width == 0) return;
    on_line(std::string_view(line_));
    line_.clear();
    i += found.at + found.width;
    // A CR that ends these bytes may have its LF in the next ones.
    after_cr_ = i == bytes.size() && bytes.back() == '\r';
  }
}

template <class F>
void PrintoutLines::End(F&& on_line) {
  if (!line_.empty()) on_line(std::string_view(line_));
  line_.clear();
  after_cr_ = false;
}

}  // namespace velk
