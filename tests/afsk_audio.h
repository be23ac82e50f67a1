// Test fixture of the tests with a real modem: AX.25 frames as the audio a
// 1200 baud AFSK transmitter sends (Bell 202 tones, 1200 Hz mark and 2200
// Hz space, NRZI, HDLC flags, bit stuffing, the frame check sequence),
// signed 16-bit little-endian mono samples, so that direwolf can decode
// them from its standard input.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::testing {

class AfskAudio {
 public:
  explicit AfskAudio(int sample_rate = 44100) : rate_(sample_rate) {}

  /// One transmission of one frame (bytes without flags and FCS): a
  /// preamble of flags, the frame, its FCS, closing flags, then silence.
  void Frame(std::string_view frame) {
    for (int i = 0; i < 40; ++i) Byte(0x7E, false);
    uint16_t fcs = 0xFFFF;
    for (char ch : frame) {
      const uint8_t b = static_cast<uint8_t>(ch);
      fcs = Crc(fcs, b);
      Byte(b, true);
    }
    fcs ^= 0xFFFF;
    Byte(static_cast<uint8_t>(fcs & 0xFF), true);
    Byte(static_cast<uint8_t>(fcs >> 8), true);
    for (int i = 0; i < 4; ++i) Byte(0x7E, false);
    Silence(rate_ / 5);
  }
  void Silence(int samples) {
    for (int i = 0; i < samples; ++i) Sample(0);
  }
  const std::string& samples() const { return out_; }

 private:
  static uint16_t Crc(uint16_t crc, uint8_t b) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    return crc;
  }
  // Eight bits, least significant first; stuffed: a 0 after five 1s.
  void Byte(uint8_t b, bool stuffed) {
    for (int i = 0; i < 8; ++i) {
      const bool one = (b >> i) & 1;
      Bit(one);
      if (!stuffed) {
        ones_ = 0;
        continue;
      }
      ones_ = one ? ones_ + 1 : 0;
      if (ones_ == 5) {
        Bit(false);
        ones_ = 0;
      }
    }
  }
  // NRZI: a 0 changes the tone, a 1 keeps it.
  void Bit(bool one) {
    if (!one) mark_ = !mark_;
    const double f = mark_ ? 1200.0 : 2200.0;
    const int64_t end = (bits_ + 1) * rate_ / 1200;
    for (int64_t s = bits_ * rate_ / 1200; s < end; ++s) {
      phase_ += 2 * M_PI * f / rate_;
      if (phase_ > 2 * M_PI) phase_ -= 2 * M_PI;
      Sample(static_cast<int16_t>(std::lround(9000.0 * std::sin(phase_))));
    }
    ++bits_;
  }
  void Sample(int16_t v) {
    out_ += static_cast<char>(v & 0xFF);
    out_ += static_cast<char>((v >> 8) & 0xFF);
  }

  int rate_;
  std::string out_;
  int64_t bits_ = 0;  // bits sent so far: the sample clock of the tones
  bool mark_ = true;
  int ones_ = 0;
  double phase_ = 0;
};

}  // namespace velk::testing
