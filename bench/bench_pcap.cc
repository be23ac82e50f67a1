// Speed of reading AX.25 pcap files: a generated pcap of about 100 MB
// (link type 202, 150 QSOs of 75 connections interleaved, RR and UI
// frames, frames not heard and repeated), read by VELK and by tshark.
//
// Measured, each the best of three runs over the file in the page cache:
//   - VELK's pcap reader with its AX.25 decoder, the frames counted only;
//   - SplitMonitorFiles in this process: read, decode, split, QSO files;
//   - velk M as a headless process (the binary in VELK_BINARY, or ../velk);
//   - tshark -r with its fastest output options: no output at all (-q),
//     the frame numbers only, and the fields VELK needs (calls, control,
//     protocol), each with name resolution off (-n).
// Prints MB/s and the ratio to the fastest tshark; asserts nothing.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/capture_gen.h"
#include "monitor/ax25_frame.h"
#include "bench/bench_support.h"
#include "monitor/monitor_split.h"
#include "monitor/pcap_reader.h"
#include "terminal/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "ui/ui_kit.h"

namespace {

namespace fs = std::filesystem;
using namespace velk::bench;  // timing, the captures' calls and words
using velk::testing::FindVelkBinary;

constexpr int kConnections = kMonitorConnections;

void U32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes about `bytes` of pcap to path; returns the bytes (0 on failure).
int64_t WritePcap(const std::string& path, int64_t bytes) {
  Rng rng(1994);
  std::vector<int> seq(2 * kConnections, 0);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  U32(chunk, 0xA1B2C3D4);
  chunk += std::string("\x02\x00\x04\x00", 4);
  U32(chunk, 0);
  U32(chunk, 0);
  U32(chunk, 65535);
  U32(chunk, 202);
  int64_t written = 0;
  uint32_t second = 1700000000;
  auto text = [&](size_t min_len) {
    std::string s;
    while (s.size() < min_len) {
      if (!s.empty()) s += ' ';
      s += kMonitorWords[rng.Below(kMonitorWordCount)];
    }
    return s + "\r";
  };
  auto record = [&](const velk::MonitorFrame& f, const std::string& info) {
    const std::string frame = std::string(1, '\0') + velk::EncodeAx25(f, info);
    U32(chunk, ++second);
    U32(chunk, 0);
    U32(chunk, static_cast<uint32_t>(frame.size()));
    U32(chunk, static_cast<uint32_t>(frame.size()));
    chunk += frame;
  };
  while (written < bytes) {
    while (chunk.size() < (1 << 20)) {
      const int c = static_cast<int>(rng.Below(kConnections));
      const int dir = static_cast<int>(rng.Below(2));
      velk::MonitorFrame f;
      f.from = MonitorCall(c, dir == 0);
      f.to = MonitorCall(c, dir != 0);
      f.role = velk::FrameRole::kCommand;
      const uint32_t kind = rng.Below(100);
      if (kind < 15) {
        f.type = velk::FrameType::kRR;
        f.role = velk::FrameRole::kResponse;
        f.nr = static_cast<int>(rng.Below(8));
        record(f, "");
        continue;
      }
      if (kind < 17) {
        f.type = velk::FrameType::kUI;
        f.to = "ID";
        f.pid = 0xF0;
        record(f, f.from + " Bake " + text(30));
        continue;
      }
      int& s = seq[static_cast<size_t>(2 * c + dir)];
      if (kind == 17) {  // not heard
        s = (s + 1) % 8;
        continue;
      }
      f.type = velk::FrameType::kI;
      f.pid = 0xF0;
      f.ns = kind == 18 ? (s + 7) % 8 : s;  // 18: a repeat
      f.nr = static_cast<int>(rng.Below(8));
      if (kind != 18) s = (s + 1) % 8;
      std::string info;
      const int lines = 1 + static_cast<int>(rng.Below(3));
      for (int l = 0; l < lines && info.size() < 180; ++l) info += text(kind == 19 ? 70 : 10 + rng.Below(50));
      record(f, info.substr(0, 256));
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += static_cast<int64_t>(chunk.size());
    chunk.clear();
  }
  out.close();
  return out ? written : 0;
}

class CountingSink : public velk::FrameSink {
 public:
  void Frame(const velk::MonitorFrame& f) override { lines += static_cast<int64_t>(f.lines.size()); }
  void MoreText(std::string_view) override {}
  int64_t lines = 0;
};

}  // namespace

int main() {
  const velk::testing::TempTree tree("velk-bench-pcap");
  if (tree.path().empty()) return 1;
  const fs::path root = tree.path();
  const fs::path qso = root / "QSO";
  for (const char* d : {"QSO", "CAP"}) tree.Dir(d);
  const std::string capture = tree.At("CAP/BENCH.PCAP");
  const double mb = velk::bench::WriteInput(capture, [](const std::string& p) { return WritePcap(p, int64_t{100} << 20); });
  if (mb == 0) return 1;
  std::printf("pcap: %s, %.1f MB, %d QSOs\n", capture.c_str(), mb, 2 * kConnections);

  auto report = [&](const char* what, double s, double yardstick) {
    velk::bench::Report(46, mb, what, s, yardstick, "tshark");
  };

  // tshark, its fastest ways of reading the file.
  double tshark_best = -1;
  const std::pair<const char*, const char*> kTshark[] = {
      {"tshark -r -n -q", "-n -q"},
      {"tshark -r -n -T fields -e frame.number", "-n -T fields -e frame.number"},
      {"tshark -r -n -T fields (calls, control, pid)",
       "-n -T fields -e ax25.src -e ax25.dst -e ax25.ctl -e ax25.pid"},
  };
  for (const auto& [what, options] : kTshark) {
    const std::string cmd = "tshark -r '" + capture + "' " + options + " > /dev/null 2>&1";
    const double s = BestSeconds([&] { return std::system(cmd.c_str()) == 0; });
    report(what, s, -1);
    if (s > 0 && (tshark_best < 0 || s < tshark_best)) tshark_best = s;
  }

  // VELK's reader and decoder alone.
  int64_t frames = 0;
  const double read_s = BestSeconds([&] {
    velk::PcapReader reader;
    if (!reader.OpenFile(capture)) return false;
    CountingSink sink;
    reader.ReadAll(sink);
    frames = reader.counts().frames;
    return frames > 0;
  });
  report("VELK pcap reader + AX.25 decoder", read_s, tshark_best);
  std::printf("%-46s %lld frames\n", "", static_cast<long long>(frames));

  // SplitMonitorFiles in this process, headless.
  const double split_s = SplitInProcess(root, "C:\\CAP\\BENCH.PCAP");
  report("SplitMonitorFiles (in process)", split_s, tshark_best);
  std::printf("%-46s %zu files\n", "", CountFiles(qso));

  // velk M as a process, headless.
  report("velk M (process, headless)", velk::bench::VelkMProcess(root, FindVelkBinary(), "C:\\CAP\\BENCH.PCAP"),
         tshark_best);
  std::printf("%-46s %zu files\n", "", CountFiles(qso));
  return 0;
}
