// The console's back end on a real terminal: raw mode, signals, frames and
// keys.
#include "terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

namespace velk {
namespace {

// The only file-scope state: what signal handlers may touch.
volatile sig_atomic_t g_end_signal = 0;  // SIGTERM, SIGHUP or SIGINT came
volatile sig_atomic_t g_winch = 0;       // the window size changed
volatile sig_atomic_t g_cont = 0;        // continued after a stop
std::atomic<int> g_wake_fd{-1};          // write end of the wake-up pipe
std::atomic<int> g_out_fd{-1};
std::atomic<int> g_in_fd{-1};
std::atomic<bool> g_armed{false};       // the crash reset is to be written
std::atomic<const void*> g_owner{nullptr};
char g_reset[512];
std::atomic<size_t> g_reset_len{0};
struct termios g_saved_termios;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<size_t>::is_always_lock_free,
              "signal handlers need lock-free atomics");

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

void Wake() {
  int fd = g_wake_fd.load();
  if (fd >= 0) {
    char c = 1;
    (void)!::write(fd, &c, 1);
  }
}

void OnEndSignal(int sig) {
  const int saved_errno = errno;
  g_end_signal = sig;
  Wake();
  errno = saved_errno;
}

void OnWinch(int) {
  const int saved_errno = errno;
  g_winch = 1;
  Wake();
  errno = saved_errno;
}

void OnCont(int) {
  const int saved_errno = errno;
  g_cont = 1;
  Wake();
  errno = saved_errno;
}

void OnCrash(int sig) {
  if (g_armed.exchange(false)) {
    const int fd = g_out_fd.load();
    const size_t n = g_reset_len.load();
    if (fd >= 0 && n > 0) (void)!::write(fd, g_reset, n);
    const int in = g_in_fd.load();
    if (in >= 0) ::tcsetattr(in, TCSANOW, &g_saved_termios);
  }
  // The handler was installed to run once: the default action follows.
  ::raise(sig);
}

// Mouse reporting: all motion, SGR encoding.
constexpr std::string_view kMouseOn = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";

// Mouse reporting and bracketed paste off.
std::string ModesOff() { return std::string(kMouseOff) + std::string(kPasteOff); }

// What the end-to-end harness waits for (tests/pty_harness.h): the marker
// prefix, "<bytes read> <columns> <rows>", ESC backslash.
constexpr const char* kIdleMarkerFormat = "\x1b_VELK-IDLE %lld %d %d\x1b\\";

}  // namespace

struct TerminalBackend::OldAction {
  int sig;
  struct sigaction action;
};

bool TerminalUsable(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

bool MouseAvailableFor(std::string_view term, bool kmous, bool gpm_running) {
  if (term.substr(0, 5) == "linux") return gpm_running;
  if (kmous) return true;
  static constexpr std::string_view kLikeXterm[] = {
      "xterm", "rxvt", "urxvt", "screen", "tmux", "putty", "kitty", "alacritty", "foot",
      "st-", "vte", "gnome", "konsole", "wezterm", "mlterm", "iterm", "contour",
  };
  for (std::string_view p : kLikeXterm) {
    if (term.substr(0, p.size()) == p) return true;
  }
  return term == "st";
}

std::unique_ptr<TerminalBackend> TerminalBackend::Create(const TerminalOptions& options, std::string* error) {
  auto fail = [error](std::string message) -> std::unique_ptr<TerminalBackend> {
    if (error != nullptr) *error = std::move(message);
    return nullptr;
  };
  if (options.term.empty()) {
    return fail("VELK: TERM ist nicht gesetzt; die Bildschirmseiten brauchen ein Terminal (z.B. TERM=xterm).");
  }
  if (!TerminalUsable(options.term.c_str())) {
    return fail("VELK: TERM=" + options.term +
                " kann keine Bildschirmseiten zeigen; bitte ein Terminal wie TERM=xterm w\x84hlen.");
  }
  TerminalCaps caps;
  std::string why;
  if (!LoadTerminalCaps(options.term, options.out_fd, &caps, &why)) return fail(why);
  if (options.no_color) caps.colors = 0;
  struct termios saved {};
  if (::tcgetattr(options.in_fd, &saved) != 0) return fail("VELK: die Eingabe ist kein Terminal.");
  return std::unique_ptr<TerminalBackend>(new TerminalBackend(options, std::move(caps), saved));
}

TerminalBackend::TerminalBackend(const TerminalOptions& options, TerminalCaps caps, const struct termios& saved)
    : options_(options),
      caps_(caps),
      saved_(saved),
      renderer_(
          std::move(caps), [this](std::string_view bytes) { Write(bytes); }, options.utf8),
      decoder_(KeyDecoderOptions{options.esc_delay_ms, options.utf8}) {
  for (const auto& [seq, key] : caps_.keys) decoder_.AddSequence(seq, key);
  FollowSize();
}

TerminalBackend::~TerminalBackend() { Restore(); }

void TerminalBackend::Write(std::string_view bytes) {
  if (output_dead_) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(options_.out_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p {options_.out_fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      output_dead_ = true;  // the terminal is gone
      return;
    }
  }
}

void TerminalBackend::FollowSize() {
  struct winsize ws {};
  int cols = 80;
  int rows = 24;
  if ((::ioctl(options_.out_fd, TIOCGWINSZ, &ws) == 0 || ::ioctl(options_.in_fd, TIOCGWINSZ, &ws) == 0) &&
      ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  }
  renderer_.SetTerminalSize(cols, rows);
}

int TerminalBackend::DeviceRows() const { return renderer_.TerminalRows(); }

bool TerminalBackend::DeviceSize(int* columns, int* rows) const {
  *columns = renderer_.TerminalColumns();
  *rows = renderer_.TerminalRows();
  return true;
}

bool TerminalBackend::MouseAvailable() const {
  return MouseAvailableFor(options_.term, caps_.kmous, options_.gpm_running);
}

std::string TerminalBackend::ModesOn() const {
  std::string s(kPasteOn);
  if (mouse_) s += kMouseOn;
  return s;
}

std::string TerminalBackend::ResetString() { return ModesOff() + renderer_.LeaveSequence(); }

void TerminalBackend::InstallSignals() {
  const void* none = nullptr;
  if (!g_owner.compare_exchange_strong(none, this)) return;  // another back end has them
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    g_wake_fd.store(wake_write_);
  }
  g_end_signal = 0;
  g_winch = 0;
  g_cont = 0;
  auto install = [this](int sig, void (*handler)(int), int flags) {
    auto old = std::make_unique<OldAction>();
    old->sig = sig;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    if (::sigaction(sig, &sa, &old->action) == 0) old_actions_.push_back(std::move(old));
  };
  for (int sig : kEndSignals) install(sig, &OnEndSignal, 0);
  install(SIGWINCH, &OnWinch, SA_RESTART);
  install(SIGCONT, &OnCont, SA_RESTART);
  for (int sig : kCrashSignals) install(sig, &OnCrash, SA_RESETHAND | SA_NODEFER);
  signals_ = true;
}

void TerminalBackend::RemoveSignals() {
  if (!signals_) return;
  g_armed.store(false);
  for (auto it = old_actions_.rbegin(); it != old_actions_.rend(); ++it) ::sigaction((*it)->sig, &(*it)->action, nullptr);
  old_actions_.clear();
  g_wake_fd.store(-1);
  if (wake_read_ >= 0) ::close(wake_read_);
  if (wake_write_ >= 0) ::close(wake_write_);
  wake_read_ = wake_write_ = -1;
  g_end_signal = 0;
  g_winch = 0;
  g_cont = 0;
  signals_ = false;
  g_owner.store(nullptr);
}

void TerminalBackend::Activate() {
  if (active_ || restored_ || suspended_) return;
  if (!signals_) InstallSignals();
  struct termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(options_.in_fd, TCSADRAIN, &raw);
  FollowSize();
  if (signals_) {
    PrepareCrashReset();
    g_saved_termios = saved_;
    g_in_fd.store(options_.in_fd);
    g_out_fd.store(options_.out_fd);
    g_armed.store(true);
  }
  Write(renderer_.EnterSequence() + ModesOn());
  active_ = true;
}

void TerminalBackend::PrepareCrashReset() {
  // What a crash writes: prepared while nothing is in a hurry.  A scroll
  // region may be set then, for a terminal of the size it has now.
  const std::string reset = ModesOff() + renderer_.LeaveBytes(/*whole_region=*/true);
  const size_t n = std::min(reset.size(), sizeof g_reset);
  g_reset_len.store(0);
  std::memcpy(g_reset, reset.data(), n);
  g_reset_len.store(n);
}

void TerminalBackend::Deactivate() {
  if (!active_) return;
  Write(ResetString());
  ::tcsetattr(options_.in_fd, TCSADRAIN, &saved_);
  active_ = false;
}

bool TerminalBackend::HandleSignals(bool repaint) {
  bool again = false;  // the last frame is to be shown again
  if (g_cont) {
    g_cont = 0;
    if (active_) {
      // After a stop from outside the terminal may have been used by
      // others: take it over again and repaint.
      active_ = false;
      Activate();
      again = true;
    }
  }
  bool resized = false;
  if (g_winch) {
    g_winch = 0;
    const int columns = renderer_.TerminalColumns();
    const int rows = renderer_.TerminalRows();
    FollowSize();
    resized = columns != renderer_.TerminalColumns() || rows != renderer_.TerminalRows();
    if (resized && signals_ && active_) PrepareCrashReset();
    // A new size without `repaint` is the caller's to show.
    again = again || !resized || repaint;
  }
  if (again && active_ && have_last_) renderer_.Render(last_);
  return resized;
}

void TerminalBackend::Present(const Screen& screen) {
  if (restored_ || suspended_) {
    moves_.clear();
    return;
  }
  Activate();
  HandleSignals(/*repaint=*/false);  // a new size: this frame paints it
  last_ = screen;
  have_last_ = true;
  std::vector<RowMove> moves;
  moves.swap(moves_);
  renderer_.Render(screen, moves);
}

void TerminalBackend::NoteRowMoves(std::vector<RowMove> moves) {
  // Kept to a sensible number: beyond a screenful, a repaint is as good.
  if (moves_.size() + moves.size() > kMaxRowMoves) {
    moves_.clear();
    return;
  }
  moves_.insert(moves_.end(), moves.begin(), moves.end());
}

bool TerminalBackend::ReadInput(int timeout_ms) {
  struct pollfd fds[2] = {{options_.in_fd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  const int nfds = wake_read_ >= 0 ? 2 : 1;
  int r = ::poll(fds, static_cast<nfds_t>(nfds), timeout_ms);
  if (r < 0) return errno == EINTR;
  if (r == 0) {
    decoder_.Tick(MonotonicMs());
    return true;
  }
  if (nfds == 2 && (fds[1].revents & POLLIN)) {
    char buf[64];
    while (::read(wake_read_, buf, sizeof buf) > 0) {
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
    char buf[4096];
    ssize_t n = ::read(options_.in_fd, buf, sizeof buf);
    if (n > 0) {
      bytes_read_ += n;
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), MonotonicMs());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal has gone away.
      decoder_.Finish();
      input_ended_ = true;
    }
  }
  return true;
}

int TerminalBackend::WaitKey() {
  if (restored_ || suspended_) return -1;
  Activate();
  for (;;) {
    // A new size ends the wait: the console shows its screen for it.
    if (HandleSignals(/*repaint=*/false)) return kSizeChanged;
    if (g_end_signal) return -1;
    int k = decoder_.NextKey();
    if (k >= 0) return k;
    if (input_ended_) return -1;
    const int timeout = decoder_.PendingTimeout(MonotonicMs());
    if (timeout < 0 && options_.idle_marker) {
      char marker[96];
      std::snprintf(marker, sizeof marker, kIdleMarkerFormat, static_cast<long long>(bytes_read_),
                    renderer_.TerminalColumns(), renderer_.TerminalRows());
      Write(marker);
    }
    if (!ReadInput(timeout)) {
      input_ended_ = true;
    }
  }
}

int TerminalBackend::PollKey() {
  if (restored_ || suspended_) return -1;
  Activate();
  HandleSignals(/*repaint=*/true);
  if (g_end_signal) return -1;
  if (!decoder_.HasKey() && !input_ended_) ReadInput(0);
  decoder_.Tick(MonotonicMs());
  return decoder_.NextKey();
}

void TerminalBackend::Bell() {
  if (restored_ || suspended_) return;
  Write(caps_.bel);
}

void TerminalBackend::SetMouse(bool on) {
  if (restored_) return;
  if (mouse_ == on) return;
  mouse_ = on;
  decoder_.ResetMouse();
  if (active_) Write(on ? kMouseOn : kMouseOff);
}

void TerminalBackend::Suspend() {
  if (restored_ || suspended_) return;
  Deactivate();
  suspended_ = true;
}

void TerminalBackend::Resume() {
  if (restored_ || !suspended_) return;
  suspended_ = false;
  Activate();
  if (have_last_) renderer_.Render(last_);
}

void TerminalBackend::Restore() {
  if (restored_) return;
  Deactivate();
  RemoveSignals();
  restored_ = true;
}

int WaitOneKeyRaw(const RawKeyOptions& options) {
  const int fd = options.in_fd;
  struct termios saved {};
  if (::tcgetattr(fd, &saved) != 0) return -1;

  // The end signals are held back except inside ppoll, so one that comes
  // between the flag's test and the wait still ends the wait.
  sigset_t end_set;
  sigset_t old_mask;
  sigemptyset(&end_set);
  for (int sig : kEndSignals) sigaddset(&end_set, sig);
  ::sigprocmask(SIG_BLOCK, &end_set, &old_mask);
  struct sigaction old_actions[std::size(kEndSignals)];
  g_end_signal = 0;
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    struct sigaction sa {};
    sa.sa_handler = &OnEndSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(kEndSignals[i], &sa, &old_actions[i]);
  }
  sigset_t wait_mask = old_mask;
  for (int sig : kEndSignals) sigdelset(&wait_mask, sig);

  struct termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);

  if (options.idle_marker) {
    struct winsize ws {};
    int cols = 80;
    int rows = 24;
    if (::ioctl(options.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols = ws.ws_col;
      rows = ws.ws_row;
    }
    char marker[96];
    const int n = std::snprintf(marker, sizeof marker, kIdleMarkerFormat,
                                static_cast<long long>(options.bytes_read_before), cols, rows);
    if (n > 0) (void)!::write(options.out_fd, marker, static_cast<size_t>(n));
  }

  int key = -1;
  for (;;) {
    if (g_end_signal) break;
    struct pollfd p {fd, POLLIN, 0};
    const int r = ::ppoll(&p, 1, nullptr, &wait_mask);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      unsigned char c = 0;
      const ssize_t n = ::read(fd, &c, 1);
      if (n == 1) {
        key = c;
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        continue;
      }
      break;
    }
  }

  // The rest of the key (an escape sequence or a UTF-8 character may come
  // in pieces) and what was typed ahead must not reach the shell.
  if (key >= 0) {
    const int wait_ms = (key == 0x1B || key >= 0xC0) ? options.esc_delay_ms : 0;
    size_t drained = 0;
    for (;;) {
      struct pollfd p {fd, POLLIN, 0};
      if (::poll(&p, 1, wait_ms) <= 0 || !(p.revents & POLLIN)) break;
      char buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      drained += static_cast<size_t>(n);
      if (drained >= 4096) break;
    }
  }

  ::tcsetattr(fd, TCSANOW, &saved);
  // A signal held back meanwhile is taken by the own handler, then the
  // handlers from before come back.
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  for (size_t i = 0; i < std::size(kEndSignals); ++i) ::sigaction(kEndSignals[i], &old_actions[i], nullptr);
  g_end_signal = 0;
  return key;
}

}  // namespace velk
