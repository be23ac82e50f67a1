// The console: one screen, one key queue, one back end.
#include "terminal/console.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "terminal/keys.h"

namespace velk {

void ConsoleBackend::ErrorLine(std::string_view cp437) {
  std::string line = ForTerminalOutput(cp437);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ScriptedBackend::AddKeys(const std::vector<int>& keys) {
  for (int k : keys) steps_.push_back(Step{k, 0, 0});
}

void ScriptedBackend::SetDeviceSize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
}

void ScriptedBackend::AddResize(int columns, int rows) { steps_.push_back(Step{0, columns, rows}); }

bool ScriptedBackend::DeviceSize(int* columns, int* rows) const {
  if (columns_ <= 0) return false;
  *columns = columns_;
  *rows = rows_;
  return true;
}

int ScriptedBackend::WaitKey() {
  if (steps_.empty()) return -1;
  const Step s = steps_.front();
  steps_.pop_front();
  if (s.columns > 0) {
    SetDeviceSize(s.columns, s.rows);
    return kSizeChanged;
  }
  return s.key;
}

int ScriptedBackend::PollKey() {
  // A change of size is no key: it happens, and the poll goes on.
  while (!steps_.empty() && steps_.front().columns > 0) WaitKey();
  return steps_.empty() ? -1 : WaitKey();
}

Console::Console(std::unique_ptr<ConsoleBackend> backend, int columns, int rows)
    : screen_(columns, rows), backend_(std::move(backend)) {}

int64_t MonotonicMs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Console::Present() {
  int bells = screen_.TakeBells();
  for (int i = 0; i < bells; ++i) backend_->Bell();
  backend_->NoteRowMoves(screen_.TakeRowMoves());
  backend_->Present(screen_);
  last_frame_ms_ = clock_();
  presented_ = true;
}

void Console::PresentWhileWorking() {
  if (presented_ && clock_() - last_frame_ms_ < kWorkFrameMs) return;
  Present();
}

int Console::ReadKeyCode(const std::function<void()>& before_wait) {
  for (;;) {
    if (!queue_.empty()) {
      int k = queue_.front();
      queue_.pop_front();
      return k;
    }
    if (input_ended_) return key::kEsc;
    if (before_wait) before_wait();
    Present();
    int k = backend_->WaitKey();
    if (k == ConsoleBackend::kSizeChanged) continue;  // shown anew for the size
    if (k < 0) {
      input_ended_ = true;
      return key::kEsc;
    }
    return k;
  }
}

bool Console::KeyPressed() {
  if (!queue_.empty()) return true;
  if (input_ended_) return false;
  int k = backend_->PollKey();
  if (k < 0) return false;
  queue_.push_back(k);
  return true;
}

void Console::QueueKey(uint8_t scan, uint8_t ch) { queue_.push_back(key::FromScanAndChar(scan, ch)); }

void Console::QueueKeyCode(int code) { queue_.push_back(code); }

void Console::Bell() { backend_->Bell(); }

void Console::AutoSize(int* columns, int* rows) const {
  constexpr int kMaxCells = 255;  // in each direction: what a PString row holds
  int c = 0;
  int r = 0;
  if (!backend_->DeviceSize(&c, &r)) {
    *columns = 80;
    *rows = 25;
    return;
  }
  *columns = std::clamp(c, 80, kMaxCells);
  *rows = std::clamp(r, 24, kMaxCells);
}

void Console::SetTextMode(int mode) {
  int columns = 80;
  int rows = 25;
  if (mode == kModeHighRes) rows = backend_->DeviceRows() >= 50 ? 50 : 43;
  if (mode == kModeAuto) AutoSize(&columns, &rows);
  screen_.SetTextMode(mode, columns, rows);
}

bool Console::FollowDeviceSize() {
  if (screen_.Mode() != kModeAuto) return false;
  int columns = 0;
  int rows = 0;
  AutoSize(&columns, &rows);
  if (columns == screen_.Columns() && rows == screen_.Rows()) return false;
  SetTextMode(kModeAuto);
  return true;
}

std::string Console::ReadLine(size_t max_length) {
  std::string text;
  for (;;) {
    int k = ReadKeyCode();
    if (k == key::kEnter) {
      screen_.Write(13);
      screen_.Write(10);
      return text;
    }
    if (k == key::kBackspace) {
      if (!text.empty()) {
        text.pop_back();
        screen_.Write(8);
        screen_.Write(' ');
        screen_.Write(8);
      }
      continue;
    }
    if (k == key::kEsc) {
      // Empties what was typed; at the end of input it also ends the line,
      // so that an unattended run never waits.
      while (!text.empty()) {
        text.pop_back();
        screen_.Write(8);
        screen_.Write(' ');
        screen_.Write(8);
      }
      if (input_ended_) return text;
      continue;
    }
    if (k >= 32 && k <= 255) {
      if (text.size() >= max_length) {
        Bell();
        continue;
      }
      text.push_back(static_cast<char>(k));
      screen_.Write(static_cast<uint8_t>(k));
    }
  }
}

void Console::ErrorLine(std::string_view cp437) { backend_->ErrorLine(cp437); }

}  // namespace velk
