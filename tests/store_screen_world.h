// Test fixture of the pages and subsystems over the board store: the
// store's inputs (tests/store_world.h), a headless console with
// scripted keys whose screens are kept, a heap account, the screen kit and
// a fresh BoardStore reporting through the kit's message boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boards/board_store.h"
#include "tests/recording_backend.h"
#include "tests/store_world.h"
#include "platform/heap.h"
#include "terminal/console.h"
#include "terminal/screen.h"
#include "ui/ui_kit.h"

namespace velk::testing {

/// Everything a BoardStore and a screen over it need, made fresh.
struct ScreenStoreWorld : StoreInputs {
  explicit ScreenStoreWorld(int64_t heap_bytes = int64_t{1} << 30, std::vector<int> keys = {})
      : backend(NewBackend(std::move(keys))),
        console(std::unique_ptr<ConsoleBackend>(backend)),
        heap(heap_bytes),
        ui(console, settings, colors, heap),
        store(fs, settings, definitions, months, scanner, ui.heap, ui.reporter) {}

  // Headless, every screen kept as dumps.
  static RecordingBackend* NewBackend(std::vector<int> keys) {
    auto* b = new RecordingBackend(std::move(keys), /*headless=*/true);
    b->keep_dumps = true;
    return b;
  }

  ColorScheme colors;
  RecordingBackend* backend;  // owned by the console
  Console console;
  HeapAccount heap;
  UiKit ui;
  BoardStore store;
};

}  // namespace velk::testing
