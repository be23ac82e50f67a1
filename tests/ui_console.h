// Test fixtures of the ui and monitor tests: a console over a recording
// back end that keeps a copy of the screen at every Present, i.e. as it
// stood before each key read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "terminal/console.h"
#include "terminal/screen.h"
#include "tests/recording_backend.h"

namespace velk::testing {

/// A console over a RecordingBackend that keeps every frame; `backend`
/// stays valid with it.
struct TestConsole {
  explicit TestConsole(std::vector<int> keys = {}, bool headless = false, int rows = 25) {
    auto b = std::make_unique<RecordingBackend>(std::move(keys), headless);
    b->keep_frames = true;
    backend = b.get();
    console = std::make_unique<Console>(std::move(b), 80, rows);
  }
  RecordingBackend* backend;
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
