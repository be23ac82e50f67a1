// Fuzzes the KISS reader and the AX.25 decoder behind it: any bytes, fed
// in pieces whose sizes the input's first byte chooses.  Every frame must
// come out whole however the bytes are cut, and decoded frames must be
// sound records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "monitor/ax25_frame.h"
#include "monitor/kiss_reader.h"

namespace {

std::vector<std::string> Frames(std::string_view bytes, size_t piece, velk::KissCounts& counts) {
  std::vector<std::string> frames;
  velk::KissReader reader;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    reader.Feed(bytes.substr(at, piece), [&frames](std::string_view f) { frames.emplace_back(f); });
  }
  counts = reader.counts();
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 17;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  velk::KissCounts whole_counts, cut_counts;
  const std::vector<std::string> whole = Frames(bytes, bytes.size() + 1, whole_counts);
  const std::vector<std::string> cut = Frames(bytes, piece, cut_counts);
  FUZZ_CHECK(whole == cut);
  FUZZ_CHECK(whole_counts.malformed == cut_counts.malformed && whole_counts.not_data == cut_counts.not_data);
  velk::ConnectionModes modes;
  velk::MonitorFrame frame;
  for (const std::string& f : whole) {
    FUZZ_CHECK(!f.empty() && f.size() <= velk::kMaxKissFrame);
    FUZZ_CHECK((static_cast<uint8_t>(f[0]) & 0x0F) == 0);
    // A KISS frame back in KISS gives the same frame.
    std::vector<std::string> again = Frames(velk::KissEncode(std::string_view(f).substr(1), f[0] >> 4 & 15), 3, cut_counts);
    FUZZ_CHECK(again.size() == 1 && again[0] == f);
    if (velk::DecodeAx25(std::string_view(f).substr(1), modes, frame) != velk::Ax25Fault::kNone) continue;
    FUZZ_CHECK(!frame.from.empty() && frame.from.size() <= 9 && frame.via.size() <= 8);
    for (const std::string& line : frame.lines) FUZZ_CHECK(line.size() <= 255);
  }
  return 0;
}
