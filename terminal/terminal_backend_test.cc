#include "terminal/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "terminal/keys.h"
#include "tests/pty_harness.h"

namespace velk {
namespace {

using namespace velk::key;
using velk::testing::VirtualTerminal;

// A pseudo-terminal pair: the back end works on the slave side, the test
// plays the terminal on the master side.
struct Pty {
  explicit Pty(int cols = 80, int rows = 25) : vt(rows, cols) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    EXPECT_EQ(::tcgetattr(slave, &original), 0);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  TerminalOptions Options() const {
    TerminalOptions o;
    o.in_fd = slave;
    o.out_fd = slave;
    o.term = "xterm-256color";
    return o;
  }
  // Reads what the back end wrote until cond holds (or 5 s pass).
  bool ReadUntil(const std::function<bool()>& cond) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      ReadAvailable(0);
      if (cond()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      ReadAvailable(20);
    }
  }
  // Reads for as long as output keeps coming within wait_ms.
  void ReadAvailable(int wait_ms) {
    struct pollfd p {master, POLLIN, 0};
    while (::poll(&p, 1, wait_ms) > 0) {
      char buf[65536];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      written.append(buf, static_cast<size_t>(n));
      vt.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
  }
  void Type(const std::string& s) { ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  bool TermiosAsAtStart() const {
    struct termios now {};
    ::tcgetattr(slave, &now);
    return now.c_iflag == original.c_iflag && now.c_oflag == original.c_oflag && now.c_lflag == original.c_lflag &&
           now.c_cflag == original.c_cflag;
  }

  int master = -1;
  int slave = -1;
  struct termios original {};
  VirtualTerminal vt;
  std::string written;
};

Screen Page() {
  Screen s(80, 25);
  s.SetTextAttr(0x1F);
  s.ClrScr();
  s.Write(" VELK V 1.50 ");
  s.GotoXY(5, 10);
  s.Write("Gr\x81\xE1" "e");
  return s;
}

TEST(TerminalUsable, Values) {
  struct {
    const char* term;
    bool usable;
  } rows[] = {{nullptr, false}, {"", false}, {"dumb", false}, {"xterm", true}, {"linux", true}, {"vt100", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.term ? r.term : "(unset)");
    EXPECT_EQ(TerminalUsable(r.term), r.usable);
  }
}

TEST(MouseAvailableFor, AsCursesProgramsDecide) {
  struct {
    const char* term;
    bool kmous, gpm, expected;
    const char* note;
  } rows[] = {
      {"linux", true, false, false, "console without gpm, whatever terminfo says"},
      {"linux", true, true, true, "console with gpm"},
      {"xterm-256color", false, false, true, "xterm-like name"},
      {"screen.xterm-256color", false, false, true, "screen"},
      {"tmux-256color", false, false, true, "tmux"},
      {"vt100", false, false, false, "a VT100 has no mouse"},
      {"vt100", true, false, true, "a description that declares one"},
      {"st-256color", false, false, true, "st"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(MouseAvailableFor(r.term, r.kmous, r.gpm), r.expected);
  }
}

TEST(TerminalBackend, RefusesWithoutAUsableTerminal) {
  struct {
    const char* term;
    bool tty;
    const char* message_part;
  } rows[] = {
      {"", true, "TERM ist nicht gesetzt"},
      {"dumb", true, "TERM=dumb"},
      {"xterm", false, "kein Terminal"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.term);
    Pty pty;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    TerminalOptions o = pty.Options();
    o.term = r.term;
    if (!r.tty) o.in_fd = fds[0];
    std::string error;
    EXPECT_EQ(TerminalBackend::Create(o, &error), nullptr);
    EXPECT_NE(error.find(r.message_part), std::string::npos) << error;
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(TerminalBackend, TakesOverOnlyAtTheFirstFrame) {
  Pty pty;
  std::string error;
  auto b = TerminalBackend::Create(pty.Options(), &error);
  ASSERT_NE(b, nullptr) << error;
  pty.ReadAvailable(20);
  EXPECT_EQ(pty.written, "") << "nothing before the first frame";
  EXPECT_TRUE(pty.TermiosAsAtStart());

  Screen s = Page();
  b->Present(s);
  ASSERT_TRUE(pty.ReadUntil([&] { return pty.vt.Contains("VELK V 1.50"); }));
  EXPECT_TRUE(pty.vt.AltScreen());
  EXPECT_TRUE(pty.vt.Mode(2004)) << "bracketed paste on";
  EXPECT_FALSE(pty.vt.Mode(1003)) << "mouse only when asked for";
  EXPECT_EQ(pty.vt.Text(0, 0, 79, 24), DumpText(s, 0, 0, 79, 24));
  EXPECT_EQ(pty.vt.Attrs(0, 0, 79, 24), DumpAttrs(s, 0, 0, 79, 24));
  struct termios raw {};
  ::tcgetattr(pty.slave, &raw);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode, Ctrl-C is a byte";
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
}

TEST(TerminalBackend, RestoreGivesTheTerminalBackOnce) {
  Pty pty;
  auto b = TerminalBackend::Create(pty.Options(), nullptr);
  ASSERT_NE(b, nullptr);
  Screen s = Page();
  s.SetCursorVisible(false);
  b->SetMouse(true);
  b->Present(s);
  ASSERT_TRUE(pty.ReadUntil([&] { return pty.vt.Mode(1003) && pty.vt.Mode(1006) && !pty.vt.CursorVisible(); }));
  b->Restore();
  ASSERT_TRUE(pty.ReadUntil([&] { return !pty.vt.AltScreen(); }));
  EXPECT_TRUE(pty.vt.CursorVisible());
  EXPECT_FALSE(pty.vt.Mode(1003));
  EXPECT_FALSE(pty.vt.Mode(1006));
  EXPECT_FALSE(pty.vt.Mode(2004));
  EXPECT_TRUE(pty.vt.PenIsDefault());
  EXPECT_TRUE(pty.TermiosAsAtStart());
  const size_t before = pty.written.size();
  b->Restore();
  b->Present(s);
  EXPECT_EQ(b->WaitKey(), -1) << "after Restore the back end stays out of the way";
  pty.ReadAvailable(20);
  EXPECT_EQ(pty.written.size(), before);
  EXPECT_TRUE(pty.TermiosAsAtStart());
}

TEST(TerminalBackend, KeysFromTheTerminal) {
  Pty pty;
  auto b = TerminalBackend::Create(pty.Options(), nullptr);
  ASSERT_NE(b, nullptr);
  b->Present(Page());
  pty.Type("a\x1b[A\x03\x1c\x1a\r\xC3\xA4\x1bOP");
  for (int expected : {int{'a'}, kUp, 3, 28, 26, kEnter, 0x84, kF1}) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(b->WaitKey(), expected);
  }
  EXPECT_EQ(b->BytesRead(), 13);
  pty.Type("\x1b");
  EXPECT_EQ(b->WaitKey(), kEsc) << "a lone Esc after the delay";
  EXPECT_EQ(b->PollKey(), -1);
  b->SetMouse(true);
  pty.Type(velk::testing::PtySession::MouseBytes(2, 10, 10) + velk::testing::PtySession::MouseBytes(2, 10, 10, true));
  EXPECT_EQ(b->WaitKey(), kEsc) << "right button";
}

TEST(TerminalBackend, IdleMarkerBeforeWaiting) {
  Pty pty;
  TerminalOptions o = pty.Options();
  o.idle_marker = true;
  auto b = TerminalBackend::Create(o, nullptr);
  ASSERT_NE(b, nullptr);
  b->Present(Page());
  pty.Type("xy");
  EXPECT_EQ(b->WaitKey(), 'x');
  EXPECT_EQ(b->WaitKey(), 'y');
  pty.ReadAvailable(20);
  const std::string marker = std::string(velk::testing::kIdleMarkerPrefix) + "0 80 25" +
                             std::string(velk::testing::kIdleMarkerEnd);
  EXPECT_NE(pty.written.find(marker), std::string::npos) << "the marker before the first wait";
  EXPECT_EQ(pty.written.find(std::string(velk::testing::kIdleMarkerPrefix) + "2 "), std::string::npos)
      << "no marker while keys are waiting";
}

TEST(TerminalBackend, EndSignalsEndTheInput) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    Pty pty;
    auto b = TerminalBackend::Create(pty.Options(), nullptr);
    ASSERT_NE(b, nullptr);
    b->Present(Page());
    ::raise(sig);  // handled: only a flag
    EXPECT_EQ(b->WaitKey(), -1);
    EXPECT_EQ(b->WaitKey(), -1);
    b->Restore();
    EXPECT_TRUE(pty.TermiosAsAtStart());
  }
  // The handlers are gone again.
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(TerminalBackend, HangupEndsTheInput) {
  Pty pty;
  auto b = TerminalBackend::Create(pty.Options(), nullptr);
  ASSERT_NE(b, nullptr);
  b->Present(Page());
  ::close(pty.master);
  pty.master = -1;
  EXPECT_EQ(b->WaitKey(), -1);
  Screen s = Page();
  s.Write("more");
  b->Present(s);  // writing to a terminal that is gone does no harm
  b->Restore();
}

TEST(TerminalBackend, ResizeIsFollowed) {
  Pty pty(80, 25);
  auto b = TerminalBackend::Create(pty.Options(), nullptr);
  ASSERT_NE(b, nullptr);
  Screen s = Page();
  b->Present(s);
  ASSERT_TRUE(pty.ReadUntil([&] { return pty.vt.Contains("VELK"); }));
  EXPECT_EQ(b->DeviceRows(), 25);
  struct winsize ws {};
  ws.ws_col = 60;
  ws.ws_row = 20;
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  pty.vt.Resize(20, 60);
  ::raise(SIGWINCH);
  EXPECT_EQ(b->PollKey(), -1);  // the next read follows the size and redraws
  EXPECT_EQ(b->DeviceRows(), 20);
  ASSERT_TRUE(pty.ReadUntil([&] { return pty.vt.Contains("Terminal zu klein"); }));
  EXPECT_EQ(pty.vt.Text(0, 0, 59, 18), DumpText(s, 0, 0, 59, 18));
  ws.ws_col = 100;
  ws.ws_row = 50;
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  pty.vt.Resize(50, 100);
  ::raise(SIGWINCH);
  b->Present(s);
  ASSERT_TRUE(pty.ReadUntil([&] { return !pty.vt.Contains("Terminal zu klein"); }));
  EXPECT_EQ(pty.vt.Text(0, 0, 79, 24), DumpText(s, 0, 0, 79, 24));
  EXPECT_EQ(b->DeviceRows(), 50);
}

TEST(TerminalBackend, SuspendAndResume) {
  Pty pty;
  auto b = TerminalBackend::Create(pty.Options(), nullptr);
  ASSERT_NE(b, nullptr);
  Screen s = Page();
  b->SetMouse(true);
  b->Present(s);
  ASSERT_TRUE(pty.ReadUntil([&] { return pty.vt.AltScreen(); }));
  b->Suspend();
  ASSERT_TRUE(pty.ReadUntil([&] { return !pty.vt.AltScreen(); }));
  EXPECT_FALSE(pty.vt.Mode(1003));
  EXPECT_TRUE(pty.TermiosAsAtStart()) << "the other program gets the normal mode";
  pty.vt.Feed("the editor wrote this");
  b->Resume();
  ASSERT_TRUE(pty.ReadUntil([&] { return pty.vt.AltScreen() && pty.vt.Contains("VELK V 1.50"); }));
  EXPECT_TRUE(pty.vt.Mode(1003)) << "the mouse comes back";
  EXPECT_FALSE(pty.TermiosAsAtStart());
  EXPECT_EQ(pty.vt.Text(0, 0, 79, 24), DumpText(s, 0, 0, 79, 24));
  b->Restore();
  EXPECT_TRUE(pty.TermiosAsAtStart());
}

TEST(TerminalBackend, RowMovesScrollTheTerminal) {
  Pty pty;
  auto b = TerminalBackend::Create(pty.Options(), nullptr);
  ASSERT_NE(b, nullptr);
  Screen s(80, 25);
  for (int r = 0; r < 25; ++r) {
    s.GotoXY(1, r + 1);
    s.Write("Zeile " + std::to_string(r) + " ........................................");
  }
  b->NoteRowMoves(s.TakeRowMoves());
  b->Present(s);
  ASSERT_TRUE(pty.ReadUntil([&] { return pty.vt.Contains("Zeile 24"); }));
  const size_t before = pty.written.size();
  s.SetWindow(1, 2, 80, 24);
  s.GotoXY(1, 1);
  s.DelLine();
  b->NoteRowMoves(s.TakeRowMoves());
  b->Present(s);
  ASSERT_TRUE(pty.ReadUntil([&] { return pty.vt.RowText(1).find("Zeile 2 ") == 0; }));
  EXPECT_EQ(pty.vt.Text(0, 0, 79, 24), DumpText(s, 0, 0, 79, 24));
  EXPECT_LT(pty.written.size() - before, 60u);
}

// Runs body in a child process on a fresh pseudo-terminal and returns what
// it wrote there and how it ended.
struct ChildRun {
  std::string written;
  int status = 0;
};

ChildRun RunInChild(const std::function<void(TerminalBackend&)>& body) {
  ChildRun run;
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  struct termios original {};
  ::tcgetattr(slave, &original);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    TerminalOptions o;
    o.in_fd = slave;
    o.out_fd = slave;
    o.term = "xterm-256color";
    {
      auto b = TerminalBackend::Create(o, nullptr);
      if (!b) ::_exit(3);
      body(*b);
    }  // the back end is destroyed here
    ::_exit(0);
  }
  VirtualTerminal vt(25, 80);
  // Until the child has ended (the slave stays open here, so the master
  // sees no end of file), 5 s at most.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    struct pollfd p {master, POLLIN, 0};
    char buf[65536];
    ssize_t n = 0;
    if (::poll(&p, 1, 20) > 0) {
      n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      run.written.append(buf, static_cast<size_t>(n));
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      run.status = status;
      pid = -1;
      // What is still buffered.
      while (::poll(&p, 1, 50) > 0 && (n = ::read(master, buf, sizeof buf)) > 0) run.written.append(buf, static_cast<size_t>(n));
      break;
    }
  }
  if (pid > 0) ::waitpid(pid, &run.status, 0);
  struct termios after {};
  ::tcgetattr(slave, &after);
  if (after.c_lflag != original.c_lflag) run.written += "<termios not restored>";
  ::close(master);
  ::close(slave);
  return run;
}

TEST(TerminalBackend, CrashSignalsResetTheTerminalAndReRaise) {
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(strsignal(sig));
    ChildRun run = RunInChild([sig](TerminalBackend& b) {
      Screen s = Page();
      s.SetCursorVisible(false);
      b.SetMouse(true);
      b.Present(s);
      ::raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
    EXPECT_EQ(WTERMSIG(run.status), sig);
    VirtualTerminal vt(25, 80);
    vt.Feed(run.written);
    EXPECT_FALSE(vt.AltScreen());
    EXPECT_TRUE(vt.CursorVisible());
    EXPECT_FALSE(vt.Mode(1003));
    EXPECT_FALSE(vt.Mode(2004));
    EXPECT_EQ(run.written.find("<termios not restored>"), std::string::npos);
  }
}

TEST(TerminalBackend, DestructorRestores) {
  ChildRun run = RunInChild([](TerminalBackend& b) {
    b.SetMouse(true);
    b.Present(Page());
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  VirtualTerminal vt(25, 80);
  vt.Feed(run.written);
  EXPECT_NE(run.written.find("VELK V 1.50"), std::string::npos);
  EXPECT_FALSE(vt.AltScreen());
  EXPECT_FALSE(vt.Mode(1003));
  EXPECT_EQ(run.written.find("<termios not restored>"), std::string::npos);
}

// The one key of the run-time error report, on a terminal in cooked mode:
// typed once the wait has begun (its idle marker is out).
int TypeDuringTheWait(Pty& pty, const std::string& typed) {
  RawKeyOptions o;
  o.in_fd = pty.slave;
  o.out_fd = pty.slave;
  o.idle_marker = true;
  std::thread typist([&pty, typed] {
    pty.ReadUntil([&] { return pty.written.find(velk::testing::kIdleMarkerPrefix) != std::string::npos; });
    pty.Type(typed);
  });
  const int key = WaitOneKeyRaw(o);
  typist.join();
  return key;
}

TEST(WaitOneKeyRaw, OneKeyInRawModeThenTheLineSettingsBack) {
  struct Row {
    const char* typed;
    int key;
    const char* note;
  };
  for (const Row& r : {Row{"x", 'x', "a plain key, no Enter needed"}, Row{"\x1b[A", 0x1B, "an arrow, drained whole"},
                       Row{"\xC3\xA4", 0xC3, "an umlaut, drained whole"}, Row{"\x03", 3, "Ctrl-C is a key"},
                       Row{"yz", 'y', "what was typed ahead is dropped"}}) {
    SCOPED_TRACE(r.note);
    Pty pty;
    EXPECT_EQ(TypeDuringTheWait(pty, r.typed), r.key);
    EXPECT_TRUE(pty.TermiosAsAtStart());
    ::fcntl(pty.slave, F_SETFL, ::fcntl(pty.slave, F_GETFL) | O_NONBLOCK);
    char c;
    EXPECT_EQ(::read(pty.slave, &c, 1), -1) << "nothing left for the shell";
    pty.ReadAvailable(0);
    EXPECT_EQ(pty.written.find(r.typed), std::string::npos) << "no echo";
  }
}

TEST(WaitOneKeyRaw, IdleMarkerAndTheEndsOfTheWait) {
  // The marker counts on from the bytes read before; closing the terminal
  // ends the wait (its line settings are gone with it).
  {
    Pty pty(90, 30);
    RawKeyOptions o;
    o.in_fd = pty.slave;
    o.out_fd = pty.slave;
    o.idle_marker = true;
    o.bytes_read_before = 5;
    std::thread closer([&pty] {
      const std::string marker = std::string(velk::testing::kIdleMarkerPrefix) + "5 90 30";
      pty.ReadUntil([&] { return pty.written.find(marker) != std::string::npos; });
      ::close(pty.master);
      pty.master = -1;
    });
    EXPECT_EQ(WaitOneKeyRaw(o), -1);
    closer.join();
  }
  // An end signal ends it; the handlers from before are back afterwards.
  {
    Pty pty;
    RawKeyOptions o;
    o.in_fd = pty.slave;
    o.out_fd = pty.slave;
    o.idle_marker = true;
    const pthread_t waiter = ::pthread_self();
    std::thread signaller([&pty, waiter] {
      pty.ReadUntil([&] { return pty.written.find(velk::testing::kIdleMarkerPrefix) != std::string::npos; });
      ::pthread_kill(waiter, SIGTERM);
    });
    EXPECT_EQ(WaitOneKeyRaw(o), -1);
    signaller.join();
    EXPECT_TRUE(pty.TermiosAsAtStart());
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
  // No terminal: no wait.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  RawKeyOptions o;
  o.in_fd = fds[0];
  EXPECT_EQ(WaitOneKeyRaw(o), -1);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace velk
