// The pseudo-terminal harness and the terminal emulator in memory.
#include "tests/pty_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "tests/child_process.h"
#include "tests/velk_binary.h"

extern char** environ;

namespace velk::testing {
namespace {

// ANSI colour index (0-7) to DOS colour (0-7).
int DosColor(int ansi) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[ansi & 7];
}

// The DOS colour (0-15) of a terminal colour; `fallback` for the default.
int ColorToDos(const VTermScreen* screen, const VTermState* state, VTermColor col, bool is_fg, bool bold,
               int fallback) {
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&col) : VTERM_COLOR_IS_DEFAULT_BG(&col)) return fallback;
  if (VTERM_COLOR_IS_INDEXED(&col)) {
    int idx = col.indexed.idx;
    if (idx < 16) {
      int dos = DosColor(idx & 7) + (idx >= 8 ? 8 : 0);
      if (is_fg && bold && idx < 8) dos += 8;  // bright as bold (Linux console)
      return dos;
    }
  }
  // Any other colour: the nearest of the sixteen.
  VTermColor rgb = col;
  vterm_screen_convert_color_to_rgb(screen, &rgb);
  int best = fallback;
  long best_d = -1;
  for (int i = 0; i < 16; ++i) {
    VTermColor p;
    vterm_state_get_palette_color(state, i, &p);
    vterm_screen_convert_color_to_rgb(screen, &p);
    long dr = rgb.rgb.red - p.rgb.red, dg = rgb.rgb.green - p.rgb.green, db = rgb.rgb.blue - p.rgb.blue;
    long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = DosColor(i & 7) + (i >= 8 ? 8 : 0);
    }
  }
  return best;
}

void DiscardOutput(const char*, size_t, void*) {}

}  // namespace

// ---------------------------------------------------------------------------
// VirtualTerminal

VirtualTerminal::VirtualTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &DiscardOutput, nullptr);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  static const VTermScreenCallbacks kCallbacks = {
      nullptr, nullptr, nullptr, nullptr, &VirtualTerminal::Bell, nullptr, nullptr, nullptr,
  };
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
  modes_[25] = true;
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vt_); }

int VirtualTerminal::Bell(void* user) {
  ++static_cast<VirtualTerminal*>(user)->bells_;
  return 1;
}

void VirtualTerminal::Feed(std::string_view bytes) {
  TrackModes(bytes);
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VirtualTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

void VirtualTerminal::TrackModes(std::string_view bytes) {
  // Follows CSI ? n ; m h / l (and a full reset, ESC c) through the bytes.
  for (char ch : bytes) {
    if (esc_.empty()) {
      if (ch == '\x1b') esc_.push_back(ch);
      continue;
    }
    esc_.push_back(ch);
    if (esc_.size() == 2) {
      if (ch == 'c') {
        modes_.clear();
        modes_[25] = true;
      }
      if (ch != '[') esc_.clear();
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u >= 0x40 && u <= 0x7E) {
      if (esc_.size() > 3 && esc_[2] == '?' && (ch == 'h' || ch == 'l')) {
        std::string params = esc_.substr(3, esc_.size() - 4);
        size_t pos = 0;
        while (pos <= params.size()) {
          size_t semi = params.find(';', pos);
          if (semi == std::string::npos) semi = params.size();
          std::string n = params.substr(pos, semi - pos);
          if (!n.empty()) modes_[std::atoi(n.c_str())] = ch == 'h';
          pos = semi + 1;
        }
      }
      esc_.clear();
    } else if (u < 0x20 || esc_.size() > 64) {
      esc_.clear();
      if (ch == '\x1b') esc_.push_back(ch);
    }
  }
}

bool VirtualTerminal::Mode(int n) const {
  auto it = modes_.find(n);
  return it != modes_.end() && it->second;
}

char32_t VirtualTerminal::CharAt(int column, int row) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell)) return U' ';
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

std::vector<int> SgrParameters(std::string_view bytes) {
  std::vector<int> out;
  for (size_t i = bytes.find("\x1b["); i != std::string_view::npos; i = bytes.find("\x1b[", i + 1)) {
    size_t j = i + 2;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
    if (j >= bytes.size() || bytes[j] != 'm') continue;
    const std::string_view p = bytes.substr(i + 2, j - i - 2);
    size_t pos = 0;
    while (pos <= p.size()) {
      size_t semi = p.find(';', pos);
      if (semi == std::string_view::npos) semi = p.size();
      out.push_back(semi > pos ? std::stoi(std::string(p.substr(pos, semi - pos))) : 0);
      pos = semi + 1;
    }
  }
  return out;
}

bool SetsAColour(std::string_view bytes) {
  for (int n : SgrParameters(bytes)) {
    if ((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 97) || (n >= 100 && n <= 107)) {
      return true;
    }
  }
  return false;
}

uint8_t VirtualTerminal::AttrAt(int column, int row) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell)) return 0x07;
  int fg = ColorToDos(screen_, state_, cell.fg, true, cell.attrs.bold, 7);
  int bg = ColorToDos(screen_, state_, cell.bg, false, false, 0);
  if (cell.attrs.reverse) std::swap(fg, bg);
  return static_cast<uint8_t>((bg << 4) | fg);
}

Screen VirtualTerminal::Snapshot() const {
  Screen s(columns_, rows_);
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      int cp = UnicodeToCp437(CharAt(c, r));
      if (cp < 0) cp = '?';
      if (CharAt(c, r) == U'\u00A0') cp = 255;
      s.Put(c, r, static_cast<uint8_t>(cp), AttrAt(c, r));
    }
  }
  return s;
}

std::string VirtualTerminal::Text(int left, int top, int right, int bottom) const {
  return DumpText(Snapshot(), left, top, right, bottom);
}

std::string VirtualTerminal::Attrs(int left, int top, int right, int bottom) const {
  return DumpAttrs(Snapshot(), left, top, right, bottom);
}

bool VirtualTerminal::Contains(std::string_view utf8) const {
  Screen s = Snapshot();
  for (int r = 0; r < rows_; ++r) {
    if (velk::RowText(s, r).find(utf8) != std::string::npos) return true;
  }
  return false;
}

int VirtualTerminal::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row;
}

int VirtualTerminal::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col;
}

bool VirtualTerminal::PenIsDefault() const {
  VTermValue v;
  vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &v);
  if (v.boolean) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &v);
  if (v.number) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &v);
  if (v.boolean) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &v);
  if (v.boolean) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &v);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&v.color)) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &v);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&v.color)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// PtySession

std::string PtySession::VelkBinary() { return FindVelkBinary(); }

bool PtySession::VelkBinaryExists() { return IsExecutableFile(VelkBinary()); }

std::string PtySession::KeyBytes(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> kKeys = {
      {"Up", "\x1b[A"},     {"Down", "\x1b[B"},    {"Right", "\x1b[C"},   {"Left", "\x1b[D"},
      {"Home", "\x1b[H"},   {"End", "\x1b[F"},     {"PgUp", "\x1b[5~"},   {"PgDn", "\x1b[6~"},
      {"Insert", "\x1b[2~"}, {"Delete", "\x1b[3~"}, {"F1", "\x1bOP"},      {"F2", "\x1bOQ"},
      {"F3", "\x1bOR"},     {"F4", "\x1bOS"},      {"F5", "\x1b[15~"},    {"F6", "\x1b[17~"},
      {"F7", "\x1b[18~"},   {"F8", "\x1b[19~"},    {"F9", "\x1b[20~"},    {"F10", "\x1b[21~"},
      {"Esc", "\x1b"},      {"Enter", "\r"},       {"Tab", "\t"},         {"Backspace", "\x7f"},
  };
  auto it = kKeys.find(name);
  if (it != kKeys.end()) return it->second;
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && name[5] >= 'A' && name[5] <= 'Z') {
    return std::string(1, static_cast<char>(name[5] - 'A' + 1));
  }
  return {};
}

std::string PtySession::MouseBytes(int buttons, int column, int row, bool release) {
  return "\x1b[<" + std::to_string(buttons) + ";" + std::to_string(column) + ";" + std::to_string(row) +
         (release ? "m" : "M");
}

PtySession::PtySession(PtyOptions options) : options_(std::move(options)), term_(options_.rows, options_.columns) {
  if (options_.program.empty()) options_.program = VelkBinary();

  // Everything the child needs is prepared before the fork.
  EnvironmentList extra = {{"TERM", "xterm-256color"}, {"VELK_TEST_IDLE", "1"}};
  if (const char* h = std::getenv("HOME")) extra.emplace_back("HOME", h);
  std::vector<std::string> arg_strings{options_.program};
  arg_strings.insert(arg_strings.end(), options_.args.begin(), options_.args.end());
  ExecStrings exec(std::move(arg_strings), options_.env, extra, options_.unset);

  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.columns);
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    error_ = std::string("forkpty: ") + std::strerror(errno);
    return;
  }
  if (pid == 0) {
    if (!options_.cwd.empty() && ::chdir(options_.cwd.c_str()) != 0) {
      const char msg[] = "pty harness: cannot enter the working directory\n";
      (void)!::write(2, msg, sizeof msg - 1);
      ::_exit(126);
    }
    ::execve(exec.argv()[0], exec.argv(), exec.envp());
    const char msg[] = "pty harness: cannot start the program\n";
    (void)!::write(2, msg, sizeof msg - 1);
    ::_exit(127);
  }
  pid_ = pid;
  master_ = master;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  have_termios_ = ::tcgetattr(master_, &initial_termios_) == 0;
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtySession::Type(std::string_view bytes) {
  if (master_ < 0) return;
  size_t done = 0;
  const int64_t deadline = MonotonicNowMs() + kDefaultTimeoutMs;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      typed_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && MonotonicNowMs() < deadline) {
      Pump(10);  // the program is busy; keep its output flowing
      continue;
    }
    ADD_FAILURE() << "pty harness: cannot type: " << std::strerror(errno);
    return;
  }
}

void PtySession::TypeKey(std::string_view name) {
  std::string bytes = KeyBytes(name);
  if (bytes.empty()) {
    ADD_FAILURE() << "pty harness: unknown key name " << name;
    return;
  }
  Type(bytes);
}

void PtySession::CheckChild() {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    exited_ = true;
    status_ = status;
  }
}

bool PtySession::Pump(int timeout_ms) {
  if (master_ < 0 || eof_) {
    CheckChild();
    return false;
  }
  struct pollfd pfd {master_, POLLIN, 0};
  int r = ::poll(&pfd, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (r > 0) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        output_.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (n < 0 && errno == EIO)) eof_ = true;  // every slave side is closed
      break;
    }
    Process();
  }
  CheckChild();
  return !eof_;
}

void PtySession::Process() {
  // Feeds the emulator, taking the idle markers out.
  while (processed_ < output_.size()) {
    std::string_view rest = std::string_view(output_).substr(processed_);
    size_t m = rest.find(kIdleMarkerPrefix);
    if (m == std::string_view::npos) {
      // Hold back what may be the start of a marker cut by the read.
      size_t keep = 0;
      for (size_t k = std::min(rest.size(), kIdleMarkerPrefix.size() - 1); k > 0; --k) {
        if (rest.substr(rest.size() - k) == kIdleMarkerPrefix.substr(0, k)) {
          keep = k;
          break;
        }
      }
      size_t feed = rest.size() - keep;
      if (feed > 0) {
        term_.Feed(rest.substr(0, feed));
        marker_last_ = false;
      }
      processed_ += feed;
      return;
    }
    if (m > 0) {
      term_.Feed(rest.substr(0, m));
      marker_last_ = false;
    }
    size_t end = rest.find(kIdleMarkerEnd, m);
    if (end == std::string_view::npos) {
      processed_ += m;  // the marker's end is still to come
      return;
    }
    std::string body(rest.substr(m + kIdleMarkerPrefix.size(), end - m - kIdleMarkerPrefix.size()));
    long bytes_read = -1;
    int cols = -1, rows = -1;
    if (std::sscanf(body.c_str(), "%ld %d %d", &bytes_read, &cols, &rows) == 3) {
      ++markers_;
      marker_last_ = true;
      marker_read_ = bytes_read;
      marker_cols_ = cols;
      marker_rows_ = rows;
    }
    processed_ += end + kIdleMarkerEnd.size();
  }
}

bool PtySession::WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  const int64_t deadline = MonotonicNowMs() + timeout_ms;
  for (;;) {
    Pump(0);
    if (cond()) return true;
    const int64_t left = deadline - MonotonicNowMs();
    if (left <= 0) return false;
    if (eof_) {
      // Nothing more can come; only the child's end is still to be seen.
      if (exited_) return cond();
      struct timespec ts {0, 5 * 1000 * 1000};
      ::nanosleep(&ts, nullptr);
      continue;
    }
    // Wakes on output; the slice bounds the wait for a child's end that
    // comes without any (its terminal kept open by another process).
    Pump(static_cast<int>(std::min<int64_t>(left, 50)));
    if (cond()) return true;
  }
}

bool PtySession::WaitText(std::string_view utf8, int timeout_ms) {
  return WaitUntil([&] { return term_.Contains(utf8); }, timeout_ms);
}

bool PtySession::WaitIdle(int timeout_ms) {
  return WaitUntil(
      [&] {
        return marker_last_ && marker_read_ == static_cast<long>(typed_) && marker_cols_ == term_.Columns() &&
               marker_rows_ == term_.Rows();
      },
      timeout_ms);
}

bool PtySession::WaitExit(int timeout_ms) {
  if (!WaitUntil([&] { return exited_; }, timeout_ms)) return false;
  // Whatever is still in the terminal's buffer.
  while (master_ >= 0 && !eof_) {
    struct pollfd pfd {master_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0) break;
    Pump(0);
  }
  return true;
}

int PtySession::ExitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

int PtySession::TermSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

bool PtySession::TerminalRestored(std::string* why) const {
  std::string problems;
  auto note = [&problems](const char* s) {
    if (!problems.empty()) problems += "; ";
    problems += s;
  };
  if (term_.AltScreen()) note("alternate screen still on");
  if (!term_.CursorVisible()) note("cursor hidden");
  for (int m : {9, 1000, 1002, 1003, 1005, 1006, 1015}) {
    if (term_.Mode(m)) {
      note("mouse reporting still on");
      break;
    }
  }
  if (term_.Mode(2004)) note("bracketed paste still on");
  if (!term_.PenIsDefault()) note("colours or attributes left set");
  if (have_termios_ && master_ >= 0) {
    struct termios now {};
    if (::tcgetattr(master_, &now) != 0) {
      note("line settings cannot be read");
    } else if (now.c_iflag != initial_termios_.c_iflag || now.c_oflag != initial_termios_.c_oflag ||
               now.c_lflag != initial_termios_.c_lflag || now.c_cflag != initial_termios_.c_cflag ||
               std::memcmp(now.c_cc, initial_termios_.c_cc, sizeof now.c_cc) != 0) {
      note("line settings (termios) changed");
    }
  }
  if (why != nullptr) *why = problems;
  return problems.empty();
}

void PtySession::Resize(int rows, int columns) {
  Pump(0);
  term_.Resize(rows, columns);
  if (master_ < 0) return;
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::Signal(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

void PtySession::Hangup() {
  Pump(0);
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
  eof_ = true;
}

}  // namespace velk::testing
