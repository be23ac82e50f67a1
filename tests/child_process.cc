// Programs beside a test, through fork, pipes and waitpid.
#include "tests/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>

namespace velk::testing {

ExecStrings::ExecStrings(std::vector<std::string> argv, const EnvironmentList& env, const EnvironmentList& extra,
                         const std::vector<std::string>& unset)
    : arg_strings_(std::move(argv)) {
  std::map<std::string, std::string> e;
  const char* path = std::getenv("PATH");
  e["PATH"] = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  e["LANG"] = "C.UTF-8";
  for (const auto& [k, v] : extra) e[k] = v;
  for (const auto& [k, v] : env) e[k] = v;
  for (const std::string& k : unset) e.erase(k);
  for (const auto& [k, v] : e) env_strings_.push_back(k + "=" + v);
  for (auto& s : env_strings_) envp_.push_back(s.data());
  envp_.push_back(nullptr);
  for (auto& s : arg_strings_) argv_.push_back(s.data());
  argv_.push_back(nullptr);
}

int64_t MonotonicNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> env,
                           std::string cwd) {
  ExecStrings exec(std::move(argv), env);

  int in[2], out[2], err[2];
  if (exec.empty() || ::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    // The child gets the default handling of every signal a test may send.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
    ::execvpe(exec.argv()[0], exec.argv(), exec.envp());
    ::_exit(127);
  }
  pid_ = pid;
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
  ::fcntl(in_, F_SETFL, O_NONBLOCK);
  ::fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  ::fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  for (int fd : {in_, out_fd_, err_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void ChildProcess::Pump(int timeout_ms) {
  struct pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (::poll(fds, 2, timeout_ms) > 0) {
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) (i == 0 ? out_ : err_).append(buf, static_cast<size_t>(n));
      if (n == 0) {
        ::close(fds[i].fd);
        (i == 0 ? out_fd_ : err_fd_) = -1;
      }
    }
  }
  Reap(false);
}

void ChildProcess::Reap(bool wait) {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return;
  exited_ = true;
  if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) term_signal_ = WTERMSIG(status);
}

bool ChildProcess::Write(std::string_view bytes) {
  const int64_t deadline = MonotonicNowMs() + 60000;
  while (!bytes.empty()) {
    if (in_ < 0 || exited_ || MonotonicNowMs() > deadline) return false;
    const ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    struct pollfd p = {in_, POLLOUT, 0};
    ::poll(&p, 1, 10);
    Pump(0);
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

bool ChildProcess::WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  const int64_t deadline = MonotonicNowMs() + timeout_ms;
  while (!cond()) {
    if (MonotonicNowMs() > deadline) return false;
    Pump(10);
  }
  return true;
}

bool ChildProcess::WaitOutput(std::string_view text, int timeout_ms) {
  return WaitUntil([&] { return out_.find(text) != std::string::npos || err_.find(text) != std::string::npos; },
                   timeout_ms);
}

void ChildProcess::Signal(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

bool ChildProcess::WaitExit(int timeout_ms) {
  return WaitUntil([this] {
    // Output may still be in the pipes after the end: read it all.
    return exited_ && out_fd_ < 0 && err_fd_ < 0;
  }, timeout_ms) || exited_;
}

}  // namespace velk::testing
