// TCP client connections through the socket calls.
#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velk {

namespace {

// Waits until fd is ready for `events` or timeout_ms passed: 1 ready, 0
// time up, -1 failed.
int WaitFor(int fd, short events, int timeout_ms) {
  struct pollfd p = {fd, events, 0};
  for (;;) {
    const int r = ::poll(&p, 1, timeout_ms);
    if (r >= 0) return r > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
    return 0;  // a signal: the caller looks at why, then waits again
  }
}

}  // namespace

int ConnectTcp(const std::string& host, const std::string& port, int timeout_ms, std::string* error) {
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  const int g = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (g != 0) {
    if (error != nullptr) *error = ::gai_strerror(g);
    return -1;
  }
  std::string why = "keine Adresse";
  int fd = -1;
  for (struct addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeout_ms) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) break;
      why = std::strerror(err != 0 ? err : errno);
    } else {
      why = errno == EINPROGRESS ? "Zeit abgelaufen" : std::strerror(errno);
    }
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  if (fd < 0 && error != nullptr) *error = why;
  return fd;
}

int64_t ReadTcp(int fd, char* buf, size_t n, int timeout_ms, std::string* error) {
  const int ready = WaitFor(fd, POLLIN, timeout_ms);
  if (ready < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return -1;
  }
  if (ready == 0) return 0;
  const ssize_t got = ::read(fd, buf, n);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  if (error != nullptr) *error = got == 0 ? "Verbindung beendet" : std::strerror(errno);
  return -1;
}

void CloseTcp(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace velk
