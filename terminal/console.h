// The console: VELK's one screen and one keyboard queue, in front of a
// back end that shows the screen and delivers keys.  Back ends: the
// terminal (terminal_backend.h), headless input from a byte stream
// (headless_backend.h), and a scripted list of key codes for tests.
//
// Every key read takes from the same queue: keys put there with QueueKey
// (the mouse, tests) come first, then the back end's keys.
//
// Frames: the screen is shown before every wait for a key, and, while VELK
// works (filing, splitting, code extraction), by PresentWhileWorking at
// most every kWorkFrameMs, by a clock tests can replace.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/screen.h"

namespace velk {

/// What a console needs from the device behind it.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  /// Brings the device up to date with the screen (nothing when headless).
  virtual void Present(const Screen& screen) = 0;
  /// The row moves the screen made since the last Present
  /// (Screen::TakeRowMoves), handed over just before it: a terminal scrolls
  /// them instead of repainting the rows.
  virtual void NoteRowMoves(std::vector<RowMove> /*moves*/) {}
  /// What WaitKey gives when the device's size changed during the wait
  /// (no key was read).
  static constexpr int kSizeChanged = -2;
  /// Waits for one key; returns its key code, -1 when input has ended, or
  /// kSizeChanged.
  virtual int WaitKey() = 0;
  /// A key if one is ready now (no wait), or -1.
  virtual int PollKey() = 0;
  virtual void Bell() = 0;
  virtual bool Headless() const = 0;
  /// Rows the device can show; decides 50 or 43 rows for the high mode.
  virtual int DeviceRows() const { return 50; }
  /// The device's size in cells, when it has one (a terminal).
  virtual bool DeviceSize(int* /*columns*/, int* /*rows*/) const { return false; }
  /// How each attribute shows on a device without colours (the colour
  /// scheme knows which are marks and bars).
  virtual void SetMonoStyles(const MonoStyles& /*styles*/) {}
  /// Whether a mouse is there to be switched on.
  virtual bool MouseAvailable() const { return true; }
  virtual void SetMouse(bool /*on*/) {}
  /// Hands the device to another program, and takes it back.
  virtual void Suspend() {}
  virtual void Resume() {}
  /// Gives the device back as it was found (end of program).
  virtual void Restore() {}
  /// Writes one line of text (CP437) where a user reading the program's
  /// diagnostics sees it: standard error.
  virtual void ErrorLine(std::string_view cp437);
};

/// Replays key codes, and changes of the device's size between them; after
/// the last one every read gives Esc.  It has a device size only once one
/// is set (SetDeviceSize, AddResize).
class ScriptedBackend : public ConsoleBackend {
 public:
  explicit ScriptedBackend(std::vector<int> keys = {}) { AddKeys(keys); }
  void Present(const Screen&) override { ++presents_; }
  int WaitKey() override;
  int PollKey() override;
  void Bell() override { ++bells_; }
  bool Headless() const override { return true; }
  bool DeviceSize(int* columns, int* rows) const override;
  void ErrorLine(std::string_view cp437) override { error_lines_.emplace_back(cp437); }
  void AddKeys(const std::vector<int>& keys);
  /// The device takes this size at once.
  void SetDeviceSize(int columns, int rows);
  /// The device takes this size when the keys added so far are read: the
  /// wait for the next key ends with kSizeChanged.
  void AddResize(int columns, int rows);

  int bells_ = 0;
  int presents_ = 0;
  std::vector<std::string> error_lines_;

 private:
  struct Step {
    int key = 0;
    int columns = 0;  // > 0: a change of size, not a key
    int rows = 0;
  };
  std::deque<Step> steps_;
  int columns_ = 0;  // 0: no device size
  int rows_ = 0;
};

/// Least time between two frames of a window that changes while VELK
/// works: at most 20 frames a second.
inline constexpr int64_t kWorkFrameMs = 50;

/// Milliseconds of a monotonic clock.
using MonotonicClock = std::function<int64_t()>;

/// The system's monotonic clock in milliseconds.
int64_t MonotonicMs();

class Console {
 public:
  Console(std::unique_ptr<ConsoleBackend> backend, int columns = 80, int rows = 25);

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  ConsoleBackend& backend() { return *backend_; }
  bool Headless() const { return backend_->Headless(); }

  /// Shows the screen on the device.
  void Present();
  /// Shows the screen unless the last frame is younger than kWorkFrameMs:
  /// what a window that changes while VELK works calls as it changes.  When
  /// it does not draw it costs one reading of the clock.
  void PresentWhileWorking();
  /// Replaces the clock that PresentWhileWorking goes by (tests).
  void SetClock(MonotonicClock clock) { clock_ = std::move(clock); }
  /// Waits for one key and returns its code; presents the screen first.
  /// At the end of input every read gives Esc.
  int ReadKeyCode() { return ReadKeyCode({}); }
  /// The same with `before_wait` run before every wait for the device, also
  /// again when the device's size changed during one (a full-screen page
  /// lets the screen follow the terminal there).
  int ReadKeyCode(const std::function<void()>& before_wait);
  /// Whether a key is waiting (queued or from the device).
  bool KeyPressed();
  /// Puts a keystroke (scan code, character code) into the key queue.
  void QueueKey(uint8_t scan, uint8_t ch);
  /// Puts a key code into the key queue.
  void QueueKeyCode(int code);
  /// Rings the bell (the caller decides whether beeps are on).
  void Bell();
  /// Sets a text mode: 3 gives 80 x 25, 259 gives 80 x 50 (43 rows when the
  /// device shows fewer than 50), kModeAuto the device's size, at least
  /// 80 x 24 and at most 255 x 255 (80 x 25 without a device size).
  void SetTextMode(int mode);
  /// In kModeAuto, when the device's size is not the screen's: sets the
  /// mode again for it (the screen is cleared).  True when it did.
  bool FollowDeviceSize();
  /// Reads a line with echo at the cursor: printable characters up to
  /// max_length (more beep), Backspace removes, Esc empties, Enter ends and
  /// moves to the start of the next row.
  std::string ReadLine(size_t max_length = 255);
  /// Writes a line to standard error when there is no terminal.
  void ErrorLine(std::string_view cp437);
  /// Whether input has ended (headless end of file, terminal gone).
  bool InputEnded() const { return input_ended_; }

 private:
  // The screen size kModeAuto gives now.
  void AutoSize(int* columns, int* rows) const;

  Screen screen_;
  std::unique_ptr<ConsoleBackend> backend_;
  std::deque<int> queue_;
  bool input_ended_ = false;
  MonotonicClock clock_ = MonotonicMs;
  bool presented_ = false;  // a frame has been shown (at last_frame_ms_)
  int64_t last_frame_ms_ = 0;
};

}  // namespace velk
