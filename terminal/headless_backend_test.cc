#include "terminal/headless_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "terminal/keys.h"

namespace velk {
namespace {

using namespace velk::key;

// A pipe whose write end the test holds.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    CloseWrite();
    ::close(fds[0]);
  }
  void Put(const std::string& s) { EXPECT_EQ(::write(fds[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  void CloseWrite() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

std::vector<int> AllKeys(HeadlessBackend& b) {
  std::vector<int> keys;
  for (int k = b.WaitKey(); k >= 0; k = b.WaitKey()) keys.push_back(k);
  return keys;
}

TEST(HeadlessBackend, KeysFromAStreamThenEndOfInput) {
  struct {
    const char* note;
    std::string input;
    std::vector<int> keys;
  } rows[] = {
      {"letters and line feed as Enter", "ab\n", {'a', 'b', kEnter}},
      {"CR LF lines count one Enter each", "j\r\nn\r\n", {'j', kEnter, 'n', kEnter}},
      {"sequences decoded as on a terminal", "\x1b[A\x1bOP\x1b[6~", {kUp, kF1, kPgDn}},
      {"Esc at the very end is Esc", "x\x1b", {'x', kEsc}},
      {"umlaut from UTF-8", "\xC3\xBC", {0x81}},
      {"nothing at all", "", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.note);
    Pipe p;
    p.Put(r.input);
    p.CloseWrite();
    HeadlessBackend b({p.fds[0], 2, true, 50});
    EXPECT_EQ(AllKeys(b), r.keys);
    EXPECT_EQ(b.WaitKey(), -1) << "every read after the end gives -1";
    EXPECT_EQ(b.PollKey(), -1);
  }
}

TEST(HeadlessBackend, ConsoleTurnsTheEndIntoEsc) {
  Pipe p;
  p.Put("q");
  p.CloseWrite();
  Console console(std::make_unique<HeadlessBackend>(HeadlessOptions{p.fds[0], 2, true, 50}));
  EXPECT_TRUE(console.Headless());
  EXPECT_EQ(console.ReadKeyCode(), 'q');
  EXPECT_EQ(console.ReadKeyCode(), kEsc);
  EXPECT_EQ(console.ReadKeyCode(), kEsc);
  EXPECT_TRUE(console.InputEnded());
}

TEST(HeadlessBackend, PollKeyDoesNotWait) {
  Pipe p;
  HeadlessBackend b({p.fds[0], 2, true, 50});
  EXPECT_EQ(b.PollKey(), -1);  // nothing typed yet, the write end still open
  p.Put("z");
  int k = -1;
  for (int i = 0; i < 1000 && k < 0; ++i) k = b.PollKey();
  EXPECT_EQ(k, 'z');
}

TEST(HeadlessBackend, EscFollowedLaterByMoreInput) {
  // A lone Esc whose next byte is slow to come is the Esc key.
  Pipe p;
  p.Put("\x1b");
  HeadlessBackend b({p.fds[0], 2, true, 20});
  EXPECT_EQ(b.WaitKey(), kEsc);
  p.Put("[A");
  EXPECT_EQ(b.WaitKey(), '[');
  EXPECT_EQ(b.WaitKey(), 'A');
}

TEST(HeadlessBackend, ErrorLineByLocale) {
  struct {
    bool utf8;
    std::string expected;
  } rows[] = {
      {true, "Datei gel\xC3\xB6scht\n"},
      {false, "Datei gel\x94scht\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.utf8 ? "UTF-8" : "CP437");
    Pipe err;
    HeadlessBackend b({0, err.fds[1], r.utf8, 50});
    b.ErrorLine("Datei gel\x94scht");
    err.CloseWrite();
    char buf[256];
    ssize_t n = ::read(err.fds[0], buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), r.expected);
  }
}

TEST(MakeBackend, ChoosesByTerminalAndTerm) {
  struct {
    const char* note;
    bool in_tty, out_tty;
    std::optional<std::string> term;
    bool need_terminal;
    const char* expect;  // "headless", "none"
  } rows[] = {
      {"a pipe is headless", false, false, "xterm", true, "headless"},
      {"output redirected is headless", true, false, "xterm", true, "headless"},
      {"input from a file is headless", false, true, "xterm", true, "headless"},
      {"TERM unset refuses the pages", true, true, std::nullopt, true, "none"},
      {"TERM dumb refuses the pages", true, true, "dumb", true, "none"},
      {"TERM dumb runs batch commands headless", true, true, "dumb", false, "headless"},
      {"TERM unset runs batch commands headless", true, true, std::nullopt, false, "headless"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.note);
    BackendEnvironment env;
    env.stdin_tty = r.in_tty;
    env.stdout_tty = r.out_tty;
    env.term = r.term;
    std::string error;
    auto b = MakeBackend(env, r.need_terminal, &error);
    if (std::string(r.expect) == "none") {
      EXPECT_EQ(b, nullptr);
      EXPECT_NE(error.find("TERM"), std::string::npos) << error;
    } else {
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->Headless());
    }
  }
}

}  // namespace
}  // namespace velk
