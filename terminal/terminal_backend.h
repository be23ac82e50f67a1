// The console's back end on a real terminal.
//
// The terminal is taken over lazily, at the first frame or key read (so
// that text printed before, like the usage screen, stays on the normal
// screen): raw mode (no echo, no line editing, no signals from Ctrl-C,
// Ctrl-\ or Ctrl-Z, which arrive as bytes 3, 28 and 26), the alternate
// screen, bracketed paste, and mouse reporting (all motion, SGR encoding)
// only while switched on with SetMouse.  Frames go through the Renderer;
// keys come through the KeyDecoder with the Esc delay.
//
// Signals: SIGTERM, SIGHUP and SIGINT only set a flag, which the next key
// read turns into the end of input (-1), so the program ends through its
// normal end and gives the terminal back there.  SIGWINCH makes the next
// read or frame follow the new size: a wait for a key ends with
// kSizeChanged (the console shows its screen anew, after letting a page
// fit it to the size), a frame or poll shows the screen again (the
// renderer clips).  SIGCONT (after an outside stop) takes the terminal
// over again.  The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGQUIT) write one precomputed reset string, put the line settings back
// and re-raise.
//
// Restore() gives the terminal back exactly as it was found (line
// settings, normal screen, cursor shown, mouse and paste off); it may be
// called any number of times, and after it the back end stays out of the
// terminal's way (frames are dropped, key reads give -1).
//
// Only one terminal back end is in charge of the signals at a time; the
// signal flags, the wake-up pipe and the reset string are the only state
// kept at file scope (terminal_backend.cc).
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console.h"
#include "terminal/key_decoder.h"
#include "terminal/renderer.h"

namespace velk {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  /// $TERM.
  std::string term;
  /// The locale's character set is UTF-8 (else CP437 bytes are written).
  bool utf8 = true;
  /// $ESCDELAY, through EscDelayFromEnvironment.
  int esc_delay_ms = 50;
  /// $VELK_TEST_IDLE: write the idle marker before every wait for a key.
  bool idle_marker = false;
  /// gpm runs (its socket /dev/gpmctl is there).
  bool gpm_running = false;
  /// $NO_COLOR is set (not empty): no colour sequences, as on a terminal
  /// without colours.
  bool no_color = false;
};

/// Whether TERM allows full-screen pages: set, not empty, not "dumb".
bool TerminalUsable(const char* term);

/// Whether a mouse counts as there, as curses programs decide it: on the
/// Linux console only a running gpm; elsewhere a terminal description that
/// declares mouse support (kmous) or an xterm-like TERM.
bool MouseAvailableFor(std::string_view term, bool kmous, bool gpm_running);

/// What WaitOneKeyRaw works with.
struct RawKeyOptions {
  int in_fd = 0;
  int out_fd = 1;
  /// Write the idle marker (TerminalOptions::idle_marker) before waiting.
  bool idle_marker = false;
  /// Input bytes the program read before (the marker counts on from here).
  int64_t bytes_read_before = 0;
  /// How long the rest of an escape sequence or UTF-8 character may take.
  int esc_delay_ms = 50;
};

/// Waits for one key on a terminal that has been given back (cooked mode),
/// as the run-time error report's "[TASTE]" asks: raw mode only for the
/// wait (no echo, no line editing, Ctrl-C a key like any other), one key
/// read, the rest of its escape sequence or UTF-8 character and whatever
/// else was typed ahead drained, the line settings put back exactly.
/// SIGTERM, SIGHUP and SIGINT end the wait.  Returns the key's first byte,
/// or -1 (end of input, an end signal, an input that is no terminal).
int WaitOneKeyRaw(const RawKeyOptions& options);

class TerminalBackend : public ConsoleBackend {
 public:
  /// Makes the back end, or gives nullptr and a message (CP437) saying why
  /// not: TERM unset or dumb, a terminal that cannot address the cursor,
  /// an input that is no terminal.
  static std::unique_ptr<TerminalBackend> Create(const TerminalOptions& options, std::string* error);
  ~TerminalBackend() override;

  void Present(const Screen& screen) override;
  void NoteRowMoves(std::vector<RowMove> moves) override;
  int WaitKey() override;
  int PollKey() override;
  void Bell() override;
  bool Headless() const override { return false; }
  int DeviceRows() const override;
  bool DeviceSize(int* columns, int* rows) const override;
  bool MouseAvailable() const override;
  void SetMonoStyles(const MonoStyles& styles) override { renderer_.SetMonoStyles(styles); }
  void SetMouse(bool on) override;
  void Suspend() override;
  void Resume() override;
  void Restore() override;

  /// Input bytes read so far.
  int64_t BytesRead() const { return bytes_read_; }
  Renderer& renderer() { return renderer_; }

 private:
  TerminalBackend(const TerminalOptions& options, TerminalCaps caps, const struct termios& saved);
  void Activate();
  void Deactivate();
  void InstallSignals();
  void RemoveSignals();
  // Takes the terminal over again after a stop (showing the last frame
  // again) and follows a new size (showing it again only with `repaint`);
  // true when the size changed.
  bool HandleSignals(bool repaint);
  void FollowSize();
  bool ReadInput(int timeout_ms);
  void Write(std::string_view bytes);
  std::string ModesOn() const;
  std::string ResetString();
  // Fills what the crash handler writes to give the terminal back.
  void PrepareCrashReset();

  TerminalOptions options_;
  TerminalCaps caps_;
  struct termios saved_;
  Renderer renderer_;
  KeyDecoder decoder_;
  Screen last_;
  bool have_last_ = false;
  std::vector<RowMove> moves_;
  bool active_ = false;     // raw mode and alternate screen are on
  bool suspended_ = false;  // handed to another program
  bool restored_ = false;   // given back for good
  bool signals_ = false;    // this back end's handlers are installed
  bool mouse_ = false;
  bool input_ended_ = false;
  bool output_dead_ = false;
  int64_t bytes_read_ = 0;
  int wake_read_ = -1;
  int wake_write_ = -1;
  struct OldAction;
  std::vector<std::unique_ptr<OldAction>> old_actions_;
};

}  // namespace velk
