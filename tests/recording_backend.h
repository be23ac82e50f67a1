// The console back end of every screen test: it replays scripted keys and
// changes of the terminal's size (a ScriptedBackend) and records what the
// program showed, so a test can look at the screens afterwards.
//
//   - snapshots: before each key read, the screen as the user saw it when
//     pressing key i, the number of beeps so far, and the row moves handed
//     with that frame;
//   - frames (keep_frames): every screen presented;
//   - screens and attrs (keep_dumps): every screen presented as text and
//     attribute dumps.
//
// It poses as a terminal unless made headless (boxes wait for a key on a
// terminal), and a key typed while VELK works (PollKey) comes from the
// script unless poll_keys is off.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "terminal/console.h"
#include "terminal/screen.h"

namespace velk::testing {

class RecordingBackend : public ScriptedBackend {
 public:
  struct Snapshot {
    Screen screen;
    int bells = 0;
    std::vector<RowMove> moves;  // the row moves handed with this frame
  };

  explicit RecordingBackend(std::vector<int> keys = {}, bool headless = false)
      : ScriptedBackend(std::move(keys)), headless(headless) {}

  void NoteRowMoves(std::vector<RowMove> moves) override {
    pending_moves_.insert(pending_moves_.end(), moves.begin(), moves.end());
  }
  void Present(const Screen& screen) override {
    ScriptedBackend::Present(screen);
    last_ = std::make_unique<Screen>(screen);
    last_moves_.swap(pending_moves_);
    pending_moves_.clear();
    if (keep_frames) frames.push_back(screen);
    if (keep_dumps) {
      screens.push_back(DumpText(screen, 0, 0, screen.Columns() - 1, screen.Rows() - 1));
      attrs.push_back(DumpAttrs(screen, 0, 0, screen.Columns() - 1, screen.Rows() - 1));
    }
  }
  int WaitKey() override {
    snapshots.push_back(Snapshot{last_ ? *last_ : Screen(), bells_, last_moves_});
    last_moves_.clear();
    return ScriptedBackend::WaitKey();
  }
  int PollKey() override { return poll_keys ? ScriptedBackend::PollKey() : -1; }
  bool Headless() const override { return headless; }
  bool MouseAvailable() const override { return mouse_available; }
  void SetMouse(bool on) override { mouse_calls.push_back(on); }

  bool headless;
  /// Whether a key typed while VELK works is read from the script.
  bool poll_keys = true;
  bool mouse_available = true;
  /// Every SetMouse, in order.
  std::vector<bool> mouse_calls;

  std::vector<Snapshot> snapshots;
  /// Every screen presented, when keep_frames is set.
  bool keep_frames = false;
  std::vector<Screen> frames;
  /// Every screen presented as text and attribute dumps, when keep_dumps
  /// is set.
  bool keep_dumps = false;
  std::vector<std::string> screens;
  std::vector<std::string> attrs;

 private:
  std::unique_ptr<Screen> last_;
  std::vector<RowMove> pending_moves_;
  std::vector<RowMove> last_moves_;
};

}  // namespace velk::testing
