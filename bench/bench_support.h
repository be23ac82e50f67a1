// What the benchmarks share: timing (the best of three runs),
// writing the input, the directories of a run, and the monitor command run
// in the benchmark's own process and as a process (the velk binary found
// as the tests find it, tests/velk_binary.h).
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "monitor/monitor_split.h"
#include "terminal/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "tests/temp_tree.h"
#include "tests/velk_binary.h"
#include "ui/ui_kit.h"

namespace velk::bench {

/// Seconds since t0.
inline double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Seconds that run takes; -1 when it fails.
inline double Seconds(const std::function<bool()>& run) {
  const auto t0 = std::chrono::steady_clock::now();
  if (!run()) return -1;
  return SecondsSince(t0);
}

inline constexpr int kRuns = 3;

/// The best of kRuns runs, each after `before` (not timed); -1 when one fails.
inline double BestSeconds(const std::function<bool()>& run, const std::function<void()>& before = [] {}) {
  double best = -1;
  for (int i = 0; i < kRuns; ++i) {
    before();
    const double s = Seconds(run);
    if (s < 0) return -1;
    if (best < 0 || s < best) best = s;
  }
  return best;
}

inline size_t CountFiles(const std::filesystem::path& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

inline void EmptyDirectory(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
}

/// At a benchmark's end: with --keep its directory root stays and is
/// named (the tree is kept when root is the tree), else the tree goes.
inline void KeepWhenAsked(bool keep, velk::testing::TempTree& tree, const std::filesystem::path& root) {
  if (!keep) return;
  if (root == tree.path()) tree.Keep();
  std::printf("kept: %s\n", root.string().c_str());
}

/// Writes a benchmark's input to path with `write` (which gives the bytes
/// written, 0 on failure) and reads it once, so that every run finds it in
/// the page cache.  Its size in megabytes; 0, said on standard error, when
/// it could not be written.
inline double WriteInput(const std::string& path, const std::function<int64_t(const std::string&)>& write) {
  const int64_t bytes = write(path);
  if (bytes == 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 0;
  }
  Seconds([&] { return std::system(("cat '" + path + "' > /dev/null").c_str()) == 0; });
  return static_cast<double>(bytes) / (1 << 20);
}

/// SplitMonitorFiles of pattern in this process, headless, drive C at
/// root, QSO files into root/QSO (emptied before each run): the best time.
inline double SplitInProcess(const std::filesystem::path& root, const char* pattern) {
  Console console(std::make_unique<ScriptedBackend>());
  Settings settings;
  settings.QsoPath = "C:\\QSO\\";
  ColorScheme colors;
  HeapAccount heap(int64_t{1} << 30);
  UiKit kit(console, settings, colors, heap);
  FileSystem files(Environment{{"VELK_DRIVE_C", root.string()}});
  MonitorContext ctx{kit, files, {}};
  return BestSeconds(
      [&] {
        try {
          SplitMonitorFiles(ctx, pattern);
          return true;
        } catch (const ProgramEnd& e) {
          std::fprintf(stderr, "split ended: kind %d, error %d, %s\n", static_cast<int>(e.kind), e.error_number,
                       e.text.c_str());
          return false;
        }
      },
      [&] { EmptyDirectory(root / "QSO"); });
}

/// The VELK.CFG of the monitor runs: QSO files into C:\QSO\.
inline constexpr const char* kMonitorConfig =
    "MYCALL \"QQ9ZZZ\"\r\nQSOPATH \"C:\\QSO\\\"\r\nMOUSE \"OFF\"\r\nBEEP \"OFF\"\r\n";

/// velk M of pattern as a headless process (velk the binary), drive C and
/// VELK.CFG at root, QSO files into root/QSO (emptied before each run):
/// the best time, -1 when it fails or makes no QSO file.
inline double VelkMProcess(const std::filesystem::path& root, const std::string& velk, const char* pattern) {
  if (velk.empty() || !std::filesystem::exists(velk)) return -1;
  std::FILE* cfg = std::fopen((root / "VELK.CFG").c_str(), "wb");
  if (cfg == nullptr) return -1;
  std::fputs(kMonitorConfig, cfg);
  std::fclose(cfg);
  const std::string cmd = "VELK_HOME='" + root.string() + "' VELK_DRIVE_C='" + root.string() + "' '" + velk +
                          "' M '" + pattern + "' < /dev/null > /dev/null 2>&1";
  const double s = BestSeconds([&] { return std::system(cmd.c_str()) == 0; }, [&] { EmptyDirectory(root / "QSO"); });
  return CountFiles(root / "QSO") == 0 ? -1 : s;
}

/// One line of figures: what, milliseconds, MB/s for mb megabytes, and the
/// speed against the yardstick's seconds (when there is one).
inline void Report(int width, double mb, const char* what, double s, double yardstick, const char* yardstick_name) {
  if (s < 0) {
    std::printf("%-*s failed\n", width, what);
    return;
  }
  std::printf("%-*s %8.1f ms %8.1f MB/s", width, what, s * 1000, mb / s);
  if (yardstick > 0) std::printf("   %.2f x the speed of %s", yardstick / s, yardstick_name);
  std::printf("\n");
}

}  // namespace velk::bench
