// The terminal back end end to end, in a real pseudo-terminal, through the
// harness of tests/pty_harness.h; and the harness itself.
//
// The program under test here is this test binary: started with
// VELK_PTY_CHILD set, it runs a small key-echo program on the real console
// (MakeBackend, Console) instead of the tests, before the test framework
// starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/console.h"
#include "terminal/headless_backend.h"
#include "tests/pty_harness.h"

namespace velk {
namespace {

using velk::testing::PtyOptions;
using velk::testing::PtySession;

// The key-echo program: a status line, the last key's code on row 3 and
// every code so far on row 5.  'q' ends it (exit 0), the end of input ends
// it with exit 3, and with VELK_PTY_CHILD=crash the key 'a' aborts.
int RunKeyEcho(const std::string& mode) {
  std::string error;
  auto backend = MakeBackend(ReadBackendEnvironment(), true, &error);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  ConsoleBackend* device = backend.get();
  Console console(std::move(backend));
  Screen& s = console.screen();
  s.SetTextAttr(0x1F);
  s.ClrScr();
  s.SetTextAttr(0x70);
  s.Write(" Tastentest ");
  s.ClrEol();
  s.SetTextAttr(0x1E);
  if (mode == "mouse") device->SetMouse(true);
  std::string codes = "Codes:";
  for (;;) {
    int k = console.ReadKeyCode();
    if (console.InputEnded()) break;
    if (mode == "crash" && k == 'a') std::abort();
    codes += " " + std::to_string(k);
    s.GotoXY(1, 3);
    s.ClrEol();
    s.Write("Taste " + std::to_string(k));
    s.GotoXY(1, 5);
    s.ClrEol();
    s.Write(codes.substr(codes.size() > 80 ? codes.size() - 80 : 0));
    if (k == 'q') break;
  }
  const bool ended = console.InputEnded();
  device->Restore();
  return ended ? 3 : 0;
}

// Runs the key-echo program instead of the tests when asked to.
const bool kChildRan = [] {
  const char* mode = std::getenv("VELK_PTY_CHILD");
  if (mode != nullptr) ::_exit(RunKeyEcho(mode));
  return false;
}();

std::string SelfPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

PtyOptions KeyEcho(const char* mode = "echo", int rows = 25, int cols = 80) {
  PtyOptions o;
  o.program = SelfPath();
  o.env = {{"VELK_PTY_CHILD", mode}};
  o.rows = rows;
  o.columns = cols;
  return o;
}

TEST(PtyHarness, RunsAProgramAndReadsItsScreen) {
  PtyOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", "printf 'Anfang \\033[31mrot\\033[0m \\303\\244 \\342\\224\\200\\n'; exit 7"};
  PtySession p(o);
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 7);
  EXPECT_EQ(p.TermSignal(), 0);
  EXPECT_EQ(p.RowText(0).substr(0, 17), "Anfang rot \xC3\xA4 \xE2\x94\x80");
  EXPECT_EQ(p.terminal().Attrs(0, 0, 12, 0), "07070707070707040404070707") << "red is DOS 4";
  EXPECT_TRUE(p.TerminalRestored());
}

TEST(PtyHarness, IdleMarkersAreTakenOutOfTheStream) {
  PtyOptions o;
  o.program = "/bin/sh";
  // A marker cut in two writes, with text around it.
  o.args = {"-c", "printf 'ab\\033_VELK-ID'; sleep 0.1; printf 'LE 0 80 25\\033\\\\'; read x; printf cd; "
                  "printf '\\033_VELK-IDLE 2 80 25\\033\\\\'; read y"};
  PtySession p(o);
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.IdleMarkers(), 1);
  EXPECT_EQ(p.RowText(0).substr(0, 3), "ab ") << "no trace of the marker on the screen";
  p.Type("x\r");
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.IdleMarkers(), 2);
  EXPECT_TRUE(p.WaitText("cd"));
  p.Resize(30, 90);
  EXPECT_FALSE(p.WaitIdle(200)) << "the program has not yet drawn for the new size";
}

TEST(PtyHarness, ProgramThatCannotStart) {
  PtyOptions o;
  o.program = "/nonexistent/velk";
  PtySession p(o);
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 127);
  EXPECT_TRUE(p.WaitText("cannot start"));
}

TEST(PtyHarness, KeyNames) {
  struct {
    const char* name;
    const char* bytes;
  } rows[] = {{"Up", "\x1b[A"}, {"F1", "\x1bOP"}, {"F10", "\x1b[21~"}, {"Esc", "\x1b"}, {"Enter", "\r"},
              {"Ctrl-A", "\x01"}, {"Ctrl-Z", "\x1a"}, {"Backspace", "\x7f"}, {"Nonsense", ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(PtySession::KeyBytes(r.name), r.bytes);
  }
}

TEST(PtyHarness, VelkBinaryFromTheEnvironment) {
  const char* old = std::getenv("VELK_BINARY");
  std::string saved = old ? old : "";
  ::setenv("VELK_BINARY", "/some/where/velk", 1);
  EXPECT_EQ(PtySession::VelkBinary(), "/some/where/velk");
  ::unsetenv("VELK_BINARY");
  std::string found = PtySession::VelkBinary();
  EXPECT_EQ(found.substr(found.size() - 5), "/velk");
  if (old) ::setenv("VELK_BINARY", saved.c_str(), 1);
}

TEST(TerminalEndToEnd, KeysArriveAsKeyCodes) {
  PtySession p(KeyEcho());
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitIdle()) << p.ScreenText();
  EXPECT_TRUE(p.terminal().AltScreen());
  EXPECT_EQ(p.RowText(0).substr(0, 12), " Tastentest ");
  EXPECT_EQ(p.terminal().Attrs(0, 0, 1, 1), "7070\n1F1F");
  for (const char* k : {"Up", "F1", "Esc", "Ctrl-A", "Home", "PgDn", "F10"}) {
    p.TypeKey(k);
    ASSERT_TRUE(p.WaitIdle()) << k;
  }
  p.Type("\xC3\xA4");  // ä
  p.Type("\x1b[200~x\r\x1b[201~");
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.RowText(4).substr(0, 40), "Codes: 328 315 27 1 327 337 324 132 120 ");
  EXPECT_EQ(p.RowText(2).substr(0, 10), "Taste 120 ");
  p.Type("q");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  std::string why;
  EXPECT_TRUE(p.TerminalRestored(&why)) << why;
}

TEST(TerminalEndToEnd, SigtermEndsThroughTheNormalEnd) {
  PtySession p(KeyEcho("mouse"));
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_TRUE(p.terminal().Mode(1003));
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 3) << "end of input, then the program's own end";
  std::string why;
  EXPECT_TRUE(p.TerminalRestored(&why)) << why;
}

TEST(TerminalEndToEnd, HangupEndsTheProgram) {
  PtySession p(KeyEcho());
  ASSERT_TRUE(p.WaitIdle());
  p.Hangup();
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 3);
}

TEST(TerminalEndToEnd, CrashGivesTheTerminalBack) {
  PtySession p(KeyEcho("crash"));
  ASSERT_TRUE(p.WaitIdle());
  p.TypeKey("Up");
  ASSERT_TRUE(p.WaitIdle());
  p.Type("a");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.TermSignal(), SIGABRT);
  std::string why;
  EXPECT_TRUE(p.TerminalRestored(&why)) << why;
}

TEST(TerminalEndToEnd, ResizeToSmallAndBack) {
  PtySession p(KeyEcho());
  ASSERT_TRUE(p.WaitIdle());
  p.Resize(20, 60);
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.RowText(19).substr(0, 18), " Terminal zu klein");
  EXPECT_EQ(p.RowText(0).substr(0, 12), " Tastentest ");
  p.TypeKey("Down");
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.RowText(2).substr(0, 9), "Taste 336");
  p.Resize(3, 10);
  ASSERT_TRUE(p.WaitIdle());
  p.Resize(50, 100);
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_FALSE(p.terminal().Contains("Terminal zu klein"));
  EXPECT_EQ(p.RowText(2).substr(0, 12), "Taste 336   ");
  p.Type("q");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_TRUE(p.TerminalRestored());
}

TEST(TerminalEndToEnd, MouseClicksAndMoves) {
  PtySession p(KeyEcho("mouse"));
  ASSERT_TRUE(p.WaitIdle());
  p.Type(PtySession::MouseBytes(35, 10, 10) + PtySession::MouseBytes(35, 10, 11) +
         PtySession::MouseBytes(0, 10, 11) + PtySession::MouseBytes(0, 10, 11, true) +
         PtySession::MouseBytes(65, 10, 11));
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.RowText(4).substr(0, 18), "Codes: 336 13 336 ");
  p.Type("q");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_FALSE(p.terminal().Mode(1003));
  EXPECT_FALSE(p.terminal().Mode(1006));
}

TEST(TerminalEndToEnd, DumbTerminalIsRefused) {
  PtyOptions o = KeyEcho();
  o.env.emplace_back("TERM", "dumb");
  PtySession p(o);
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 1);
  EXPECT_TRUE(p.terminal().Contains("TERM=dumb"));
  EXPECT_TRUE(p.TerminalRestored());
}

TEST(VelkEndToEnd, UsageScreenLeavesTheTerminalAlone) {
  ASSERT_TRUE(PtySession::VelkBinaryExists()) << "no velk binary at " << PtySession::VelkBinary();
  PtyOptions o;
  o.args = {"?"};
  PtySession p(o);
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  std::string why;
  EXPECT_TRUE(p.TerminalRestored(&why)) << why;
  EXPECT_FALSE(p.terminal().AltScreen());
}

}  // namespace
}  // namespace velk
