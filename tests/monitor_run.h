// Test fixture of the monitor tests that split whole captures: a drive C
// in a temporary tree with CAP/ and QSO/, a headless screen kit, a fixed
// clock, and the QSO files a split wrote.
#pragma once

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "config/settings.h"
#include "monitor/monitor_split.h"
#include "platform/heap.h"
#include "tests/temp_tree.h"
#include "ui/ui_kit.h"
#include "tests/ui_console.h"

namespace velk::testing {

inline std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  return t;
}

struct MonitorRun {
  MonitorRun() {
    tree.Dir("QSO");
    tree.Dir("CAP");
    settings.QsoPath = "C:\\QSO\\";
    settings.MyCall = "QQ9ME";
  }
  /// Splits CAP/<name> holding these bytes into a fresh QSO/ and returns
  /// its files by name.
  std::map<std::string, std::string> Split(const std::string& bytes, const std::string& name = "T.MON") {
    std::filesystem::remove_all(tree.At("QSO"));
    tree.Dir("QSO");
    tree.File("CAP/" + name, bytes);
    SplitMonitorCapture(ctx, ("C:\\CAP\\" + name).c_str(), settings.QsoPath);
    return QsoFiles();
  }
  std::map<std::string, std::string> QsoFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(tree.At("QSO"))) {
      files[e.path().filename().string()] = tree.Read("QSO/" + e.path().filename().string());
    }
    return files;
  }
  /// What went to standard error (the boxes of a headless run).
  const std::vector<std::string>& ErrorLines() const { return tc.backend->error_lines_; }

  velk::testing::TempTree tree;
  Settings settings;
  ColorScheme colors;
  HeapAccount heap{1 << 26};
  testing::TestConsole tc{{}, /*headless=*/true};
  UiKit kit{*tc.console, settings, colors, heap};
  FileSystem files{tree.Env()};
  MonitorContext ctx{kit, files, FixedTime};
};

}  // namespace velk::testing
