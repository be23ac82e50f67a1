// The console's back end without a terminal (a script, cron, a pipe): the
// screen lives in memory only, keys are read as bytes from a file
// descriptor and decoded as on a terminal (a line feed is Enter), and at the
// end of input every key read gives -1, which the console turns into Esc.
// Diagnostic lines go to standard error, UTF-8 or CP437 as the locale says.
//
// MakeBackend chooses between this and the terminal back end; main calls
// it with what ReadBackendEnvironment found, the one place that looks at
// the environment for the console.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/console.h"
#include "terminal/key_decoder.h"

namespace velk {

struct HeadlessOptions {
  int in_fd = 0;
  int err_fd = 2;
  bool utf8 = true;
  int esc_delay_ms = 50;
};

class HeadlessBackend : public ConsoleBackend {
 public:
  explicit HeadlessBackend(HeadlessOptions options = {});

  void Present(const Screen&) override {}
  int WaitKey() override;
  int PollKey() override;
  void Bell() override {}
  bool Headless() const override { return true; }
  int DeviceRows() const override { return 50; }
  /// A mouse that never moves.
  bool MouseAvailable() const override { return true; }
  void ErrorLine(std::string_view cp437) override;

 private:
  // Reads what is there, waiting at most timeout_ms (-1: until input).
  void ReadInput(int timeout_ms);

  HeadlessOptions options_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

/// What decides the console's back end, read from the process's
/// surroundings.
struct BackendEnvironment {
  bool stdin_tty = false;
  bool stdout_tty = false;
  std::optional<std::string> term;  // $TERM; nullopt when unset
  bool utf8 = true;                 // the locale's character set
  int esc_delay_ms = 50;            // $ESCDELAY
  bool idle_marker = false;         // $VELK_TEST_IDLE is "1"
  bool gpm_running = false;         // /dev/gpmctl is a socket
  bool no_color = false;            // $NO_COLOR is set and not empty
};

/// Reads the environment, the locale and whether fds 0 and 1 are terminals.
BackendEnvironment ReadBackendEnvironment();

/// The back end for this run: the terminal when standard input and output
/// are terminals and TERM allows full-screen pages, headless when they are
/// not terminals.  On a terminal whose TERM is unset or dumb (or cannot
/// address the cursor): headless when need_terminal is false (batch
/// commands), otherwise nullptr and *error the message to print (CP437).
std::unique_ptr<ConsoleBackend> MakeBackend(const BackendEnvironment& env, bool need_terminal,
                                            std::string* error);

}  // namespace velk
