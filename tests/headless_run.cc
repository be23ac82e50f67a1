// Running a program with pipes for its standard files.
#include "tests/headless_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>

#include "tests/child_process.h"
#include "tests/pty_harness.h"

namespace velk::testing {

HeadlessResult RunHeadless(const HeadlessOptions& options) {
  HeadlessResult result;
  const std::string program = options.program.empty() ? PtySession::VelkBinary() : options.program;

  // Everything the child needs is prepared before the fork.
  std::vector<std::string> arg_strings{program};
  arg_strings.insert(arg_strings.end(), options.args.begin(), options.args.end());
  ExecStrings exec(std::move(arg_strings), options.env);

  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return result;
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
  const pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    if (options.file_size_limit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across the exec
      struct rlimit limit {};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(options.file_size_limit);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(exec.argv()[0], exec.argv(), exec.envp());
    ::_exit(127);
  }
  result.started = true;
  // A program that stops reading its input must not end the test.
  struct sigaction ignore {}, old_pipe {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  for (int fd : {in[1], out[0], err[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  // Feeds the input and reads both outputs until they end.
  size_t fed = 0;
  int to_child = in[1];
  if (options.input.empty()) {
    ::close(to_child);
    to_child = -1;
  }
  struct Stream {
    int fd;
    std::string* text;
  } streams[2] = {{out[0], &result.out}, {err[0], &result.err}};
  const int64_t deadline = MonotonicNowMs() + options.timeout_ms;
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    const int64_t left = deadline - MonotonicNowMs();
    if (left <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int n = 0;
    for (const Stream& s : streams) {
      if (s.fd >= 0) fds[n++] = pollfd{s.fd, POLLIN, 0};
    }
    if (to_child >= 0) fds[n++] = pollfd{to_child, POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (Stream& s : streams) {
      if (s.fd < 0) continue;
      char buf[65536];
      const ssize_t got = ::read(s.fd, buf, sizeof buf);
      if (got > 0) {
        s.text->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        ::close(s.fd);
        s.fd = -1;
      }
    }
    if (to_child >= 0) {
      const ssize_t put = ::write(to_child, options.input.data() + fed, options.input.size() - fed);
      if (put > 0) fed += static_cast<size_t>(put);
      if (fed == options.input.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(to_child);
        to_child = -1;
      }
    }
  }
  for (const Stream& s : streams) {
    if (s.fd >= 0) ::close(s.fd);
  }
  if (to_child >= 0) ::close(to_child);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

}  // namespace velk::testing
