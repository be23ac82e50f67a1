// Test fixtures of the ui tests: a scripted back end that can pose as a
// terminal (so boxes wait) and keeps a copy of the screen at every
// Present, i.e. as it stood before each key read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "terminal/console.h"
#include "terminal/screen.h"

namespace velk::testing {

class FrameRecorder : public ScriptedBackend {
 public:
  explicit FrameRecorder(std::vector<int> keys = {}, bool headless = false)
      : ScriptedBackend(std::move(keys)), headless_(headless) {}
  void Present(const Screen& screen) override {
    ScriptedBackend::Present(screen);
    frames_.push_back(screen);
  }
  bool Headless() const override { return headless_; }
  bool MouseAvailable() const override { return mouse_available_; }
  void SetMouse(bool on) override { mouse_calls_.push_back(on); }

  bool headless_;
  bool mouse_available_ = true;
  std::vector<bool> mouse_calls_;
  std::vector<Screen> frames_;
};

/// A console over a FrameRecorder; `backend` stays valid with it.
struct TestConsole {
  explicit TestConsole(std::vector<int> keys = {}, bool headless = false, int rows = 25) {
    auto b = std::make_unique<FrameRecorder>(std::move(keys), headless);
    backend = b.get();
    console = std::make_unique<Console>(std::move(b), 80, rows);
  }
  FrameRecorder* backend;
  std::unique_ptr<Console> console;
};

/// Fills every cell with a pattern of characters and attributes, so that a
/// restore that misses a cell shows.
inline void FillPattern(Screen& s) {
  for (int r = 0; r < s.Rows(); ++r)
    for (int c = 0; c < s.Columns(); ++c)
      s.Put(c, r, static_cast<uint8_t>('A' + (r * 7 + c) % 26), static_cast<uint8_t>((r + c) % 127 + 1));
}

}  // namespace velk::testing
