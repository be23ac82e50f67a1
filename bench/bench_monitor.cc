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

#include "monitor/monitor_split.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "ui/ui_kit.h"

namespace {

namespace fs = std::filesystem;

class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed) {}
  uint32_t Below(uint32_t n) {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_ % n;
  }

 private:
  uint32_t s_;
};

constexpr int kConnections = 75;  // two QSOs each

std::string Call(int i, bool station) {
  std::string c = "QQ";
  c += std::to_string(i % 10);
  c += static_cast<char>('A' + i / 10 % 26);
  c += static_cast<char>('A' + i % 26);
  c += station ? "B" : "U";
  if (i % 7 == 0) {
    c += '-';
    c += std::to_string(i % 15 + 1);
  }
  return c;
}

// Writes about `bytes` of monitor capture to path; returns the bytes.
int64_t WriteMonitorCapture(const std::string& path, int64_t bytes) {
  static const char* const kWords[] = {"Rundspruch", "Relais", "Treffen", "Antenne", "Packet",
                                       "Mailbox",   "Frequenz", "Baken", "Contest", "QSL",
                                       "die",       "der",     "und",   "mit",     "73"};
  Rng rng(1994);
  std::vector<int> seq(2 * kConnections, 0);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  int64_t written = 0;
  auto text_line = [&](size_t min_len) {
    std::string s;
    while (s.size() < min_len) {
      if (!s.empty()) s += ' ';
      s += kWords[rng.Below(15)];
    }
    return s;
  };
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      const int c = static_cast<int>(rng.Below(kConnections));
      const int dir = static_cast<int>(rng.Below(2));
      const std::string from = Call(c, dir == 0), to = Call(c, dir != 0);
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

double Seconds(const std::function<bool()>& run) {
  const auto t0 = std::chrono::steady_clock::now();
  if (!run()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kRuns = 3;

// The best of kRuns runs, each after `before` (not timed); -1 when one fails.
double BestSeconds(const std::function<bool()>& run, const std::function<void()>& before) {
  double best = -1;
  for (int i = 0; i < kRuns; ++i) {
    before();
    const double s = Seconds(run);
    if (s < 0) return -1;
    if (best < 0 || s < best) best = s;
  }
  return best;
}

size_t CountFiles(const fs::path& dir) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

void EmptyDirectory(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

// The awk yardstick: every I frame's text lines to a file named by its
// from and to calls; text after other frames is dropped.
constexpr const char* kAwkScript =
    "/^fm [^ ]+ to [^ ]+ ctl / { f = ($6 ~ /^I/) ? out \"/\" $2 \"_\" $4 : \"\"; next }\n"
    "f != \"\" { print > f }\n";

std::string VelkBinary(const char* argv0) {
  if (const char* b = std::getenv("VELK_BINARY")) return b;
  std::error_code ec;
  fs::path self = fs::canonical(fs::path(argv0), ec);
  if (ec) return {};
  return (self.parent_path().parent_path() / "velk").string();
}

}  // namespace

int main(int /*argc*/, char** argv) {
  char tmpl[] = "/tmp/velk-bench-monitor-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = tmpl;
  const fs::path qso = root / "QSO", cap_dir = root / "CAP", awk_out = root / "AWK";
  fs::create_directories(qso);
  fs::create_directories(cap_dir);
  fs::create_directories(awk_out);
  const std::string capture = (cap_dir / "BENCH.MON").string();
  const int64_t bytes = WriteMonitorCapture(capture, int64_t{100} << 20);
  if (bytes == 0) {
    std::fprintf(stderr, "cannot write %s\n", capture.c_str());
    return 1;
  }
  const double mb = static_cast<double>(bytes) / (1 << 20);
  std::printf("capture: %s, %.1f MB, %d QSOs\n", capture.c_str(), mb, 2 * kConnections);
  // Once through, so that every run finds the capture in the page cache.
  Seconds([&] { return std::system(("cat '" + capture + "' > /dev/null").c_str()) == 0; });

  auto report = [&](const char* what, double s, double awk_s) {
    if (s < 0) {
      std::printf("%-34s failed\n", what);
      return;
    }
    std::printf("%-34s %8.1f ms %8.1f MB/s", what, s * 1000, mb / s);
    if (awk_s > 0) std::printf("   %.2f x the speed of awk", awk_s / s);
    std::printf("\n");
  };

  // awk.
  const std::string awk_cmd = "awk -v out='" + awk_out.string() + "' '" + kAwkScript + "' '" +
                              capture + "'";
  const double awk_s = BestSeconds([&] { return std::system(awk_cmd.c_str()) == 0; },
                                   [&] { EmptyDirectory(awk_out); });
  report("awk (one file per pair of calls)", awk_s, -1);
  std::printf("%-34s %zu files\n", "", CountFiles(awk_out));

  // velk M as a process, headless.
  const std::string velk = VelkBinary(argv[0]);
  if (!velk.empty() && fs::exists(velk)) {
    std::ofstream(root / "VELK.CFG", std::ios::binary)
        << "MYCALL \"QQ9ZZZ\"\r\nQSOPATH \"C:\\QSO\\\"\r\nMOUSE \"OFF\"\r\nBEEP \"OFF\"\r\n";
    const std::string cmd = "VELK_HOME='" + root.string() + "' VELK_DRIVE_C='" + root.string() +
                            "' '" + velk + "' M 'C:\\CAP\\BENCH.MON' < /dev/null > /dev/null 2>&1";
    const double s = BestSeconds([&] { return std::system(cmd.c_str()) == 0; },
                                 [&] { EmptyDirectory(qso); });
    const size_t files = CountFiles(qso);
    if (files == 0) {
      std::printf("%-34s made no QSO file in QSO/\n", "velk M (process, headless)");
    } else {
      report("velk M (process, headless)", s, awk_s);
      std::printf("%-34s %zu files\n", "", files);
    }
    EmptyDirectory(qso);
  } else {
    std::printf("%-34s no binary at %s\n", "velk M (process, headless)", velk.c_str());
  }

  // SplitMonitorFiles in this process, headless.
  {
    using namespace velk;
    Console console(std::make_unique<ScriptedBackend>());
    Settings settings;
    settings.QsoPath = "C:\\QSO\\";
    ColorScheme colors;
    HeapAccount heap(int64_t{1} << 30);
    UiKit kit(console, settings, colors, heap);
    FileSystem files(Environment{{"VELK_DRIVE_C", root.string()}});
    MonitorContext ctx{kit, files, {}};
    const double s = BestSeconds([&] {
      try {
        SplitMonitorFiles(ctx, "C:\\CAP\\BENCH.MON");
        return true;
      } catch (const ProgramEnd& e) {
        std::fprintf(stderr, "split ended: kind %d, error %d, %s\n", static_cast<int>(e.kind),
                     e.error_number, e.text.c_str());
        return false;
      }
    }, [&] { EmptyDirectory(qso); });
    report("SplitMonitorFiles (in process)", s, awk_s);
    std::printf("%-34s %zu files\n", "", CountFiles(qso));
  }

  fs::remove_all(root);
  return 0;
}
