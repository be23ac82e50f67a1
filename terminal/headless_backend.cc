// The back end without a terminal, and the choice of back end.
#include "terminal/headless_backend.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/cp437.h"
#include "terminal/terminal_backend.h"

namespace velk {

HeadlessBackend::HeadlessBackend(HeadlessOptions options)
    : options_(options), decoder_(KeyDecoderOptions{options.esc_delay_ms, options.utf8}) {}

void HeadlessBackend::ReadInput(int timeout_ms) {
  struct pollfd p {options_.in_fd, POLLIN, 0};
  int r = ::poll(&p, 1, timeout_ms);
  if (r < 0) {
    if (errno != EINTR) {
      decoder_.Finish();
      ended_ = true;
    }
    return;
  }
  if (r == 0) {
    decoder_.Tick(MonotonicMs());
    return;
  }
  if (p.revents & POLLNVAL) {
    decoder_.Finish();
    ended_ = true;
    return;
  }
  char buf[4096];
  ssize_t n = ::read(options_.in_fd, buf, sizeof buf);
  if (n > 0) {
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), MonotonicMs());
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    decoder_.Finish();
    ended_ = true;
  }
}

int HeadlessBackend::WaitKey() {
  for (;;) {
    int k = decoder_.NextKey();
    if (k >= 0) return k;
    if (ended_) return -1;
    ReadInput(decoder_.PendingTimeout(MonotonicMs()));
  }
}

int HeadlessBackend::PollKey() {
  if (!decoder_.HasKey() && !ended_) ReadInput(0);
  decoder_.Tick(MonotonicMs());
  return decoder_.NextKey();
}

void HeadlessBackend::ErrorLine(std::string_view cp437) {
  std::string line = ForTerminalOutput(cp437, options_.utf8);
  line.push_back('\n');
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(options_.err_fd, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // nowhere to report to
    }
  }
}

BackendEnvironment ReadBackendEnvironment() {
  BackendEnvironment env;
  env.stdin_tty = ::isatty(0) == 1;
  env.stdout_tty = ::isatty(1) == 1;
  if (const char* t = std::getenv("TERM")) env.term = t;
  env.utf8 = LocaleIsUtf8();
  env.esc_delay_ms = EscDelayFromEnvironment(std::getenv("ESCDELAY"));
  const char* idle = std::getenv("VELK_TEST_IDLE");
  env.idle_marker = idle != nullptr && std::string_view(idle) == "1";
  struct stat st;
  env.gpm_running = ::stat("/dev/gpmctl", &st) == 0 && S_ISSOCK(st.st_mode);
  const char* no_color = std::getenv("NO_COLOR");
  env.no_color = no_color != nullptr && *no_color != '\0';
  return env;
}

std::unique_ptr<ConsoleBackend> MakeBackend(const BackendEnvironment& env, bool need_terminal,
                                            std::string* error) {
  HeadlessOptions headless;
  headless.utf8 = env.utf8;
  headless.esc_delay_ms = env.esc_delay_ms;
  if (!env.stdin_tty || !env.stdout_tty) return std::make_unique<HeadlessBackend>(headless);
  TerminalOptions options;
  options.term = env.term.value_or("");
  options.utf8 = env.utf8;
  options.esc_delay_ms = env.esc_delay_ms;
  options.idle_marker = env.idle_marker;
  options.gpm_running = env.gpm_running;
  options.no_color = env.no_color;
  std::string why;
  if (auto terminal = TerminalBackend::Create(options, &why)) return terminal;
  if (!need_terminal) return std::make_unique<HeadlessBackend>(headless);
  if (error != nullptr) *error = why;
  return nullptr;
}

}  // namespace velk
