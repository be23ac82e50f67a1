// Test fixture shared by the board store and filing tests: drive C in a
// TempTree with GenPath C:\MAIL\ and IndexPath C:\INDEX\, a headless
// console with scripted keys, a heap account, the kit and a fresh
// BoardStore.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/definitions.h"
#include "config/settings.h"
#include "boards/board_store.h"
#include "terminal/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "terminal/screen.h"
#include "platform/test_sandbox.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace velk::testing_world {

/// Names in a directory below the tree, sorted (hidden ones too).
inline std::vector<std::string> ListNames(const velk::testing::TempTree& tree, const std::string& rel) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(tree.At(rel), ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Scripted keys; every screen presented (before each key read) is kept as
/// text and attribute dumps.
struct RecordingBackend : ScriptedBackend {
  explicit RecordingBackend(std::vector<int> keys) : ScriptedBackend(std::move(keys)) {}
  void Present(const Screen& s) override {
    ScriptedBackend::Present(s);
    screens.push_back(DumpText(s, 0, 0, s.Columns() - 1, s.Rows() - 1));
    attrs.push_back(DumpAttrs(s, 0, 0, s.Columns() - 1, s.Rows() - 1));
  }
  std::vector<std::string> screens;
  std::vector<std::string> attrs;
};

/// Everything a BoardStore needs, made fresh.
struct StoreWorld {
  explicit StoreWorld(int64_t heap_bytes = int64_t{1} << 30, std::vector<int> keys = {})
      : fs(Environment{{"VELK_DRIVE_C", dir.path()}}),
        backend(new RecordingBackend(std::move(keys))),
        console(std::unique_ptr<ConsoleBackend>(backend)),
        heap(heap_bytes),
        ui(console, settings, colors, heap),
        store(fs, settings, definitions, months, scanner, ui) {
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
  ColorScheme colors;
  MonthNames months;
  Definitions definitions;
  Scanner scanner;
  RecordingBackend* backend;  // owned by the console
  Console console;
  HeapAccount heap;
  UiKit ui;
  BoardStore store;
};

/// A header definition for test mails "From: <call>" / "Subject: <text>"
/// (no date).
inline HeaderDefinition FromSubjectHeader() {
  HeaderDefinition h;
  h.Name = "TEST";
  h.IdPattern = "From: ";
  h.SenderPattern = "From: %s";
  h.TitleLine = 1;
  h.TitlePattern = "Subject: %[^~]";
  h.DateForm = 9;
  return h;
}

/// Files one mail as the filers do: the path it was filed under, empty
/// when the board refused it.
inline PString FileMail(BoardStore& store, const std::string& board, const std::string& text) {
  const PString p = store.NewMessagePath(board);
  if (p.empty()) return p;
  TextWriter out;
  EXPECT_EQ(store.CreateMessageFile(p.view(), out), 0);
  out.Write(text);
  EXPECT_EQ(out.Close(), 0);
  return store.AppendIndexRecord(p.view());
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

}  // namespace velk::testing_world
