// Runs a program headless, as a script or cron would: standard input,
// output and error are pipes, so velk draws nothing and reads its keys
// from the bytes given.  Waits for the end (a timeout kills the program,
// which the result tells), and hands back what it wrote and how it ended.
//
//   HeadlessOptions o;
//   o.args = {"X", "C:\\CAPTURES\\*.TXT"};
//   o.env = {{"VELK_DRIVE_C", sandbox}, {"VELK_HOME", sandbox + "/velk"}};
//   HeadlessResult r = RunHeadless(o);
//   EXPECT_EQ(r.exit_code, 0) << r.err;
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velk::testing {

struct HeadlessOptions {
  /// The program; empty: PtySession::VelkBinary().
  std::string program;
  /// Arguments after the program name.
  std::vector<std::string> args;
  /// The whole environment besides PATH (from the test's own) and
  /// LANG=C.UTF-8; nothing else of the test's environment is passed on.
  std::vector<std::pair<std::string, std::string>> env;
  /// Working directory; empty: the test's.
  std::string cwd;
  /// What the program reads on standard input (then end of input).
  std::string input;
  int timeout_ms = 20000;
  /// A limit on the size of every file the program writes (RLIMIT_FSIZE,
  /// SIGXFSZ ignored, so a write past it fails as on a full disk); -1: none.
  long long file_size_limit = -1;
};

struct HeadlessResult {
  bool started = false;
  bool timed_out = false;
  int exit_code = -1;    // -1 when a signal ended it
  int term_signal = 0;
  std::string out;       // standard output
  std::string err;       // standard error
};

HeadlessResult RunHeadless(const HeadlessOptions& options);

}  // namespace velk::testing
