// Fuzzes the pcap reader: any bytes as a pcap or pcapng file.  Every frame
// handed on must be a sound record, and the counts must add up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "monitor/pcap_reader.h"

namespace {

class CheckingSink : public velk::FrameSink {
 public:
  void Frame(const velk::MonitorFrame& f) override {
    ++frames;
    FUZZ_CHECK(!f.from.empty() && f.from.size() <= 9 && !f.to.empty() && f.to.size() <= 9);
    FUZZ_CHECK(f.via.size() <= 8);
    FUZZ_CHECK(!f.header_line.empty());
    size_t text = 0;
    for (const std::string& line : f.lines) {
      FUZZ_CHECK(line.size() <= 255);
      FUZZ_CHECK(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos);
      text += line.size();
    }
    FUZZ_CHECK(text <= 256);
  }
  void MoreText(std::string_view) override { FUZZ_CHECK(false); }
  int64_t frames = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckingSink sink;
  const velk::PcapCounts c = velk::ReadPcapBytes(std::string_view(reinterpret_cast<const char*>(data), size), sink);
  FUZZ_CHECK(c.frames == sink.frames);
  FUZZ_CHECK(c.frames + c.not_data <= c.records);
  FUZZ_CHECK(c.malformed <= c.records + 1);
  return 0;
}
