// A program running beside a test: started with pipes for its standard
// files, fed and read while it runs, waited for on conditions (never on
// fixed sleeps), signalled and stopped by its pid.  The tests' real parts
// (direwolf, velk in a live run) run this way.
//
//   ChildProcess dw({"direwolf", "-c", conf, "-t", "0", "-"}, {}, dir);
//   ASSERT_TRUE(dw.WaitOutput("Ready to accept KISS TCP client"));
//   dw.Write(audio);
//   ...
//   dw.Signal(SIGTERM);
//   ASSERT_TRUE(dw.WaitExit());
//
// A program that is still running when the object goes is killed
// (SIGKILL) and waited for.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk::testing {

/// Variables of an environment, name and value.
using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

/// A program's arguments and environment as exec wants them, prepared
/// before a fork (the child allocates nothing): the test's PATH (or a
/// plain one) and LANG=C.UTF-8, `extra` over them, then `env`, and the
/// names in `unset` removed.
class ExecStrings {
 public:
  ExecStrings(std::vector<std::string> argv, const EnvironmentList& env, const EnvironmentList& extra = {},
              const std::vector<std::string>& unset = {});
  ExecStrings(const ExecStrings&) = delete;
  ExecStrings& operator=(const ExecStrings&) = delete;

  bool empty() const { return arg_strings_.empty(); }
  char** argv() { return argv_.data(); }
  char** envp() { return envp_.data(); }

 private:
  std::vector<std::string> arg_strings_, env_strings_;
  std::vector<char*> argv_, envp_;
};

/// Milliseconds of a monotonic clock, for the harnesses' deadlines.
int64_t MonotonicNowMs();

class ChildProcess {
 public:
  /// Starts argv[0] (found along PATH when it has no "/") with the test's
  /// PATH, LANG=C.UTF-8 and env, in cwd (empty: the test's).
  ChildProcess(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> env = {},
               std::string cwd = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  /// Writes to the program's standard input (all of it, reading its
  /// output meanwhile so neither side blocks).
  bool Write(std::string_view bytes);
  /// Ends its standard input.
  void CloseInput();
  /// Waits until cond holds, reading its output; false at the timeout.
  bool WaitUntil(const std::function<bool()>& cond, int timeout_ms = 20000);
  /// Waits until its standard output or error holds text.
  bool WaitOutput(std::string_view text, int timeout_ms = 20000);
  /// Sends a signal.
  void Signal(int sig);
  /// Waits for its end; false at the timeout.
  bool WaitExit(int timeout_ms = 20000);

  bool Exited() const { return exited_; }
  /// Exit status, -1 when a signal ended it (or it runs).
  int ExitCode() const { return exit_code_; }
  int TermSignal() const { return term_signal_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  // Reads what there is, waiting at most timeout_ms; notes the end.
  void Pump(int timeout_ms);
  void Reap(bool wait);

  pid_t pid_ = -1;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
  int term_signal_ = 0;
  std::string out_, err_;
};

}  // namespace velk::testing
