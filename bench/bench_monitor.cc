// Speed of the monitor command M: a generated monitor capture of about
// 100 MB with 150 QSOs (75 connections, both directions) interleaved, with
// RR/UI frames, repeated and missing frames and the odd long frame text,
// split into QSO files, beside an awk script that writes each I frame's
// text lines to a file named by its calls, in one run over the same file.
//
// Measured: `velk M` as a headless process (the binary in VELK_BINARY, or
// ../velk beside this program) when it is there and splits, and
// SplitMonitorFiles in this process.  Prints MB/s and the ratio to awk;
// asserts nothing.  Each figure is the best of three runs; everything lives
// in a temporary directory.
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

#include "bench/bench_support.h"
#include "bench/capture_gen.h"
#include "monitor/monitor_split.h"
#include "terminal/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "ui/ui_kit.h"

namespace {

namespace fs = std::filesystem;
using namespace velk::bench;  // timing, the captures' calls and words
using velk::testing::FindVelkBinary;

constexpr int kConnections = kMonitorConnections;

// Writes about `bytes` of monitor capture to path; returns the bytes.
int64_t WriteMonitorCapture(const std::string& path, int64_t bytes) {
  Rng rng(1994);
  std::vector<int> seq(2 * kConnections, 0);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  int64_t written = 0;
  auto text_line = [&](size_t min_len) {
    std::string s;
    while (s.size() < min_len) {
      if (!s.empty()) s += ' ';
      s += kMonitorWords[rng.Below(kMonitorWordCount)];
    }
    return s;
  };
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      const int c = static_cast<int>(rng.Below(kConnections));
      const int dir = static_cast<int>(rng.Below(2));
      const std::string from = MonitorCall(c, dir == 0), to = MonitorCall(c, dir != 0);
      const uint32_t kind = rng.Below(100);
      if (kind < 15) {
        chunk += "fm " + to + " to " + from + " ctl RR" + std::to_string(rng.Below(8)) + "-\r\n";
        continue;
      }
      if (kind < 17) {
        chunk += "fm " + from + " to ID ctl UI^ pid F0\r\n" + from + " Bake " + text_line(30) + "\r\n";
        continue;
      }
      int& s = seq[static_cast<size_t>(2 * c + dir)];
      if (kind == 17) {  // not heard
        s = (s + 1) % 8;
        continue;
      }
      const int n_s = kind == 18 ? (s + 7) % 8 : s;  // 18: a repeat
      if (kind != 18) s = (s + 1) % 8;
      chunk += "fm " + from + " to " + to + " ctl I" + std::to_string(rng.Below(8)) +
               std::to_string(n_s) + "^ pid F0\r\n";
      const int lines = 1 + static_cast<int>(rng.Below(4));
      for (int l = 0; l < lines; ++l) {
        chunk += text_line(kind == 19 ? 200 : 10 + rng.Below(60)) + "\r\n";
      }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += static_cast<int64_t>(chunk.size());
  }
  out.close();
  return out ? written : 0;
}

// The awk yardstick: every I frame's text lines to a file named by its
// from and to calls; text after other frames is dropped.
constexpr const char* kAwkScript =
    "/^fm [^ ]+ to [^ ]+ ctl / { f = ($6 ~ /^I/) ? out \"/\" $2 \"_\" $4 : \"\"; next }\n"
    "f != \"\" { print > f }\n";


}  // namespace

int main(int argc, char** argv) {
  // --inputs DIR: only writes the capture DIR/CAP/BENCH.MON and
  // DIR/VELK.CFG (QSO files into DIR/QSO) for bench/race.sh.
  if (argc == 3 && std::string(argv[1]) == "--inputs") {
    const fs::path dir = argv[2];
    fs::create_directories(dir / "CAP");
    fs::create_directories(dir / "QSO");
    std::ofstream(dir / "VELK.CFG", std::ios::binary)
        << velk::bench::kMonitorConfig;
    return WriteMonitorCapture((dir / "CAP" / "BENCH.MON").string(), int64_t{100} << 20) > 0 ? 0 : 1;
  }
  const velk::testing::TempTree tree("velk-bench-monitor");
  if (tree.path().empty()) return 1;
  const fs::path root = tree.path();
  const fs::path qso = root / "QSO", awk_out = root / "AWK";
  for (const char* d : {"QSO", "CAP", "AWK"}) tree.Dir(d);
  const std::string capture = tree.At("CAP/BENCH.MON");
  const double mb = velk::bench::WriteInput(capture, [](const std::string& p) { return WriteMonitorCapture(p, int64_t{100} << 20); });
  if (mb == 0) return 1;
  std::printf("capture: %s, %.1f MB, %d QSOs\n", capture.c_str(), mb, 2 * kConnections);

  auto report = [&](const char* what, double s, double awk_s) {
    velk::bench::Report(34, mb, what, s, awk_s, "awk");
  };

  // awk.
  const std::string awk_cmd = "awk -v out='" + awk_out.string() + "' '" + kAwkScript + "' '" +
                              capture + "'";
  const double awk_s = BestSeconds([&] { return std::system(awk_cmd.c_str()) == 0; },
                                   [&] { EmptyDirectory(awk_out); });
  report("awk (one file per pair of calls)", awk_s, -1);
  std::printf("%-34s %zu files\n", "", CountFiles(awk_out));

  // velk M as a process, headless.
  report("velk M (process, headless)", velk::bench::VelkMProcess(root, FindVelkBinary(), "C:\\CAP\\BENCH.MON"),
         awk_s);
  std::printf("%-34s %zu files\n", "", CountFiles(qso));

  // SplitMonitorFiles in this process, headless.
  const double split_s = SplitInProcess(root, "C:\\CAP\\BENCH.MON");
  report("SplitMonitorFiles (in process)", split_s, awk_s);
  std::printf("%-34s %zu files\n", "", CountFiles(qso));
  return 0;
}
