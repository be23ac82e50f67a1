// Test fixture for the full-screen pages of the lister and the message
// browser (used by their tests only): a scripted console that keeps a copy
// of the screen each time a key is waited for, the settings, colours and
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
#include "tests/temp_tree.h"
#include "ui/ui_kit.h"

namespace velk::testing {

/// Replays keys; before each key it keeps a copy of the screen and the
/// number of beeps so far, so a test can look at the screen as the user
/// saw it when pressing key i (snapshot i).  A change of the terminal's
/// size (AddResize) is a step of its own: it takes a snapshot too, and the
/// wait it ends gives kSizeChanged.
class RecordingBackend : public ConsoleBackend {
 public:
  struct Snapshot {
    Screen screen;
    int bells = 0;
    std::vector<RowMove> moves;  // the row moves handed with this frame
  };

  explicit RecordingBackend(std::vector<int> keys) { AddKeys(keys); }
  void NoteRowMoves(std::vector<RowMove> moves) override {
    pending_moves_.insert(pending_moves_.end(), moves.begin(), moves.end());
  }
  void Present(const Screen& screen) override {
    last_ = std::make_unique<Screen>(screen);
    last_moves_.swap(pending_moves_);
    pending_moves_.clear();
    if (keep_presents) presents.push_back(screen);
  }
  int WaitKey() override {
    snapshots.push_back(Snapshot{last_ ? *last_ : Screen(), bells, last_moves_});
    last_moves_.clear();
    if (next_ >= steps_.size()) return -1;
    const Step& step = steps_[next_++];
    if (step.columns > 0) {
      device_columns = step.columns;
      device_rows = step.rows;
      return kSizeChanged;
    }
    return step.key;
  }
  bool DeviceSize(int* columns, int* rows) const override {
    if (device_columns <= 0) return false;
    *columns = device_columns;
    *rows = device_rows;
    return true;
  }
  int PollKey() override { return -1; }
  void Bell() override { ++bells; }
  /// Behaves as a terminal (message boxes wait for a key).
  bool Headless() const override { return false; }
  void ErrorLine(std::string_view line) override { error_lines.emplace_back(line); }
  void AddKeys(const std::vector<int>& keys) {
    for (int k : keys) steps_.push_back(Step{k, 0, 0});
  }
  /// After the keys added so far the terminal takes this size.
  void AddResize(int columns, int rows) { steps_.push_back(Step{0, columns, rows}); }

  /// The terminal's size; none while device_columns is 0.
  int device_columns = 0;
  int device_rows = 0;

  std::vector<Snapshot> snapshots;
  /// Every screen presented, when keep_presents is set.
  bool keep_presents = false;
  std::vector<Screen> presents;
  std::vector<std::string> error_lines;
  int bells = 0;

 private:
  struct Step {
    int key = 0;
    int columns = 0;  // > 0: a change of size, not a key
    int rows = 0;
  };
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::unique_ptr<Screen> last_;
  std::vector<RowMove> pending_moves_;
  std::vector<RowMove> last_moves_;
};

/// Everything a screen needs, fresh per test: a 80 x `rows` scripted
/// console, default settings and colours, a heap of `heap_bytes`, drive C
/// in a TempTree.
struct ScreenKit {
  explicit ScreenKit(std::vector<int> keys = {}, int rows = 25, int64_t heap_bytes = 64 << 20)
      : backend(new RecordingBackend(std::move(keys))),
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
    backend->device_columns = columns;
    backend->device_rows = rows;
    console.SetTextMode(kModeAuto);
    ui.windows.ReadScreenGeometry();
  }
  void AddResize(int columns, int rows) { backend->AddResize(columns, rows); }
  const Screen& Shot(size_t i) const { return backend->snapshots.at(i).screen; }
  int BellsAt(size_t i) const { return backend->snapshots.at(i).bells; }
  /// The row moves made between snapshot i - 1 and snapshot i.
  const std::vector<RowMove>& MovesAt(size_t i) const { return backend->snapshots.at(i).moves; }
  size_t Shots() const { return backend->snapshots.size(); }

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

/// Number of cells that differ between two screens of one size.
inline int ChangedCells(const Screen& a, const Screen& b) {
  int n = 0;
  for (size_t i = 0; i < a.Cells().size() && i < b.Cells().size(); ++i) n += a.Cells()[i] == b.Cells()[i] ? 0 : 1;
  return n;
}

}  // namespace velk::testing
