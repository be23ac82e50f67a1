// KISS: how a TNC such as direwolf hands frames to its clients over a
// serial line or a TCP port.
//
// A frame travels between two FEND bytes (C0).  Its first byte is the
// type: the port in the high four bits, the command in the low four (0: a
// data frame, the AX.25 frame follows; 1-6 and FF: settings, no frame).
// Inside, FEND is sent as FESC TFEND (DB DC) and FESC as FESC TFESC
// (DB DD).  Empty frames (FEND FEND) only mark a new start.
//
// KissReader takes the bytes as they arrive, in pieces of any size, and
// hands on each complete data frame (type byte and AX.25 bytes).  A frame
// with an escape that is cut off or names no byte, or longer than
// kMaxKissFrame, is malformed: dropped and counted.  Frames with another
// command are counted and dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

inline constexpr uint8_t kFend = 0xC0, kFesc = 0xDB, kTfend = 0xDC, kTfesc = 0xDD;
/// Longest KISS frame taken, type byte included.
inline constexpr size_t kMaxKissFrame = 1024;

struct KissCounts {
  int64_t frames = 0;     // data frames handed on
  int64_t malformed = 0;  // cut escapes, escapes of no byte, over-long frames
  int64_t not_data = 0;   // frames of other commands
};

class KissReader {
 public:
  /// Takes the next bytes; calls on_frame(std::string_view bytes) with the
  /// type byte and the AX.25 bytes of every data frame they complete.
  template <class F>
  void Feed(std::string_view bytes, F&& on_frame);
  const KissCounts& counts() const { return counts_; }

 private:
  std::string frame_;
  bool escape_ = false;  // the last byte was FESC
  bool broken_ = false;  // the frame is malformed: dropped at its FEND
  KissCounts counts_;
};

/// The KISS bytes of one data frame on port 0.
std::string KissEncode(std::string_view ax25, int port = 0);

template <class F>
void KissReader::Feed(std::string_view bytes, F&& on_frame) {
  for (char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b == kFend) {
      if (escape_) broken_ = true;  // FESC FEND: the escape is cut off
      if (broken_) {
        ++counts_.malformed;
      } else if (!frame_.empty()) {
        if ((static_cast<uint8_t>(frame_[0]) & 0x0F) == 0) {
          ++counts_.frames;
          on_frame(std::string_view(frame_));
        } else {
          ++counts_.not_data;
        }
      }
      frame_.clear();
      escape_ = broken_ = false;
      continue;
    }
    if (broken_) continue;
    if (escape_) {
      escape_ = false;
      if (b == kTfend) {
        frame_ += static_cast<char>(kFend);
      } else if (b == kTfesc) {
        frame_ += static_cast<char>(kFesc);
      } else {
        broken_ = true;
        continue;
      }
    } else if (b == kFesc) {
      escape_ = true;
      continue;
    } else {
      frame_ += ch;
    }
    if (frame_.size() > kMaxKissFrame) broken_ = true;
  }
}

}  // namespace velk
