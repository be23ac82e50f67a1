// Test fixture of the board store: drive C in a TempTree with GenPath
// C:\MAIL\ and IndexPath C:\INDEX\, a heap account, a reporter that
// records and a fresh BoardStore, no screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/definitions.h"
#include "config/settings.h"
#include "boards/board_store.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "platform/pstring.h"
#include "platform/reporter.h"
#include "tests/layouts.h"
#include "tests/temp_tree.h"
#include "text/scanner.h"

namespace velk::testing {

/// The reports of a store, kept; the fatal end ends as the message boxes
/// end it.  ScreenBytes is that of an 80 x 25 screen.
struct RecordingReporter final : Reporter {
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  [[noreturn]] void FatalMessage(std::string_view text) override {
    messages.emplace_back(text);
    FatalEnd(std::string(PString(text).view()));
  }
  int64_t ScreenBytes() const override { return screen_bytes; }
  std::vector<std::string> messages;
  int64_t screen_bytes = 4000;
};

/// What a BoardStore reads: drive C in a TempTree with GenPath C:\MAIL\ and
/// IndexPath C:\INDEX\, the settings, tables and scanner.
struct StoreInputs {
  StoreInputs() : fs(Environment{{"VELK_DRIVE_C", dir.path()}}) {
    settings.MyCall = "QQ1ABC";
    settings.GenPath = "C:\\MAIL\\";
    settings.IndexPath = "C:\\INDEX\\";
    settings.Quit = true;
    dir.Dir("MAIL");
    dir.Dir("INDEX");
  }

  velk::testing::TempTree dir;
  FileSystem fs;
  Settings settings;
  MonthNames months;
  Definitions definitions;
  Scanner scanner;
};

/// Everything a BoardStore needs, made fresh, without a screen.
struct StoreWorld : StoreInputs {
  explicit StoreWorld(int64_t heap_bytes = int64_t{1} << 30)
      : heap(heap_bytes), store(fs, settings, definitions, months, scanner, heap, reporter) {}

  HeapAccount heap;
  RecordingReporter reporter;
  BoardStore store;
};

/// Dates a file's last change a minute back (a temp file left behind long
/// enough ago).
inline void AgeFile(const std::string& host_path) {
  std::error_code ec;
  std::filesystem::last_write_time(host_path, std::filesystem::last_write_time(host_path, ec) - std::chrono::minutes(1),
                                   ec);
}

/// Files one mail as the filers do; false when the board refused it.  It
/// is on disk under its number once the store files the waiting messages
/// (MakeDurable, or a look at an index).
inline bool FileMail(BoardStore& store, const std::string& board, const std::string& text) {
  const PString p = store.NewMessagePath(board);
  if (p.empty()) return false;
  TextWriter out;
  EXPECT_EQ(store.CreateMessageFile(p.view(), out), 0);
  out.Write(text);
  EXPECT_EQ(out.Close(), 0);
  return store.AppendIndexRecord(p.view());
}

/// FileMail, then the waiting messages filed and on disk (MakeDurable).
inline bool FileNow(BoardStore& store, const std::string& board, const std::string& text) {
  return FileMail(store, board, text) && store.MakeDurable();
}

/// The text of the fatal end that running f causes ("" when none).
template <class F>
std::string FatalText(F&& f) {
  try {
    f();
  } catch (const ProgramEnd& end) {
    if (end.kind == EndKind::kFatal) return end.text;
    return "(run-time error " + std::to_string(end.error_number) + ")";
  }
  return "";
}

/// The run-time error number that running f causes (0 when none).
template <class F>
int RunTimeErrorOf(F&& f) {
  try {
    f();
  } catch (const ProgramEnd& end) {
    if (end.kind == EndKind::kRunTimeError) return end.error_number;
    return -1;
  }
  return 0;
}

}  // namespace velk::testing
