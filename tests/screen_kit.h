// Test fixture for the full-screen pages of the lister and the message
// browser: a console over a RecordingBackend (a terminal that keeps a copy
// of the screen each time a key is waited for), the settings, colours and
// heap, a UiKit over them, and a sandboxed drive C in a TempTree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "terminal/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "terminal/renderer.h"
#include "terminal/screen.h"
#include "tests/recording_backend.h"
#include "tests/temp_tree.h"
#include "ui/ui_kit.h"

namespace velk::testing {

/// Everything a screen needs, fresh per test: a 80 x `rows` scripted
/// console, default settings and colours, a heap of `heap_bytes`, drive C
/// in a TempTree.
struct ScreenKit {
  explicit ScreenKit(std::vector<int> keys = {}, int rows = 25, int64_t heap_bytes = 64 << 20)
      : backend(NewBackend(std::move(keys))),
        console(std::unique_ptr<ConsoleBackend>(backend), 80, rows),
        heap(heap_bytes),
        fs(Environment{{"VELK_DRIVE_C", dir.path()}}),
        ui(console, settings, colors, heap) {}

  /// Files below drive C (host paths relative to the drive root), as the
  /// tree has them: a missing file reads as "<missing>".
  void WriteHostFile(const std::string& rel, const std::string& bytes) { dir.File(rel, bytes); }
  std::string ReadHostFile(const std::string& rel) const { return dir.Read(rel); }
  bool HostExists(const std::string& rel) const { return dir.Exists(rel); }
  void AddKeys(const std::vector<int>& keys) { backend->AddKeys(keys); }
  /// A terminal of this size, and the screen taking it (RESOLOUTION "AUTO").
  void UseTerminal(int columns, int rows) {
    backend->SetDeviceSize(columns, rows);
    console.SetTextMode(kModeAuto);
    ui.windows.ReadScreenGeometry();
  }
  void AddResize(int columns, int rows) { backend->AddResize(columns, rows); }
  const Screen& Shot(size_t i) const { return backend->snapshots.at(i).screen; }
  int BellsAt(size_t i) const { return backend->snapshots.at(i).bells; }
  /// The row moves made between snapshot i - 1 and snapshot i.
  const std::vector<RowMove>& MovesAt(size_t i) const { return backend->snapshots.at(i).moves; }
  size_t Shots() const { return backend->snapshots.size(); }

  // A terminal that reads no key while VELK works.
  static RecordingBackend* NewBackend(std::vector<int> keys) {
    auto* b = new RecordingBackend(std::move(keys));
    b->poll_keys = false;
    return b;
  }

  velk::testing::TempTree dir;
  RecordingBackend* backend;  // owned by the console
  Console console;
  Settings settings;
  ColorScheme colors;
  HeapAccount heap;
  FileSystem fs;
  UiKit ui;
};

/// Text of one screen row (0-based), trailing blanks removed.
inline std::string Row(const Screen& s, int row) {
  std::string t = RowText(s, row);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

/// Bytes the terminal renderer (xterm capabilities) writes to bring a
/// terminal showing `before` up to `after`, given the row moves made in
/// between.
inline size_t RenderedBytes(const Screen& before, const Screen& after,
                            const std::vector<RowMove>& moves = {}) {
  std::string out;
  Renderer r(TerminalCaps::Xterm(), [&out](std::string_view b) { out.append(b); }, true);
  r.SetTerminalSize(before.Columns(), before.Rows());
  r.Render(before);
  out.clear();
  r.Render(after, moves);
  return out.size();
}

/// Bytes one renderer (xterm capabilities) writes for each of the snapshots
/// first + 1 .. last of the kit in turn, with their row moves, after painting
/// snapshot first: what a terminal showing them one after the other gets
/// (element i is snapshot first + 1 + i).
inline std::vector<size_t> RenderedSteps(const ScreenKit& kit, size_t first, size_t last) {
  std::string out;
  Renderer r(TerminalCaps::Xterm(), [&out](std::string_view b) { out.append(b); }, true);
  r.SetTerminalSize(kit.Shot(first).Columns(), kit.Shot(first).Rows());
  r.Render(kit.Shot(first));
  std::vector<size_t> steps;
  for (size_t i = first + 1; i <= last; ++i) steps.push_back(r.Render(kit.Shot(i), kit.MovesAt(i)));
  return steps;
}

/// Number of cells that differ between two screens of one size.
inline int ChangedCells(const Screen& a, const Screen& b) {
  int n = 0;
  for (size_t i = 0; i < a.Cells().size() && i < b.Cells().size(); ++i) n += a.Cells()[i] == b.Cells()[i] ? 0 : 1;
  return n;
}

}  // namespace velk::testing
