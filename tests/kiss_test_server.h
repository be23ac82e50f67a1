// Test fixture of the live monitor tests: a KISS TCP port on 127.0.0.1 and
// a free port, in a thread of the test, that serves given bytes to one
// client connection after another.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace velk::testing {

class KissTestServer {
 public:
  /// Listens at once; Serve starts the serving.
  KissTestServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~KissTestServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
  }
  KissTestServer(const KissTestServer&) = delete;
  KissTestServer& operator=(const KissTestServer&) = delete;

  int port() const { return port_; }
  std::string Source() const { return "KISS:127.0.0.1:" + std::to_string(port_); }

  /// Serves one connection per entry: its bytes in pieces of `piece`
  /// bytes, then the connection is closed (the last one is kept open when
  /// keep_last_open).  After the last the port stops listening, so a
  /// client's new attempts fail.
  void Serve(std::vector<std::string> connections, size_t piece = 7, bool keep_last_open = false) {
    thread_ = std::thread([this, connections, piece, keep_last_open] {
      for (size_t i = 0; i < connections.size() && !stop_; ++i) {
        const int c = Accept();
        if (c < 0) break;
        ++accepted_;
        for (size_t at = 0; at < connections[i].size() && !stop_; at += piece) {
          const std::string part = connections[i].substr(at, piece);
          if (::send(c, part.data(), part.size(), MSG_NOSIGNAL) < 0) break;
        }
        sent_ = static_cast<int>(i) + 1;
        const bool last = i + 1 == connections.size();
        if (last && keep_last_open) {
          ::close(listen_fd_);
          listen_fd_ = -1;
          while (!stop_) ::usleep(5000);
        }
        ::close(c);
      }
      if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
      }
    });
  }
  /// Connections whose bytes are all sent.
  int sent() const { return sent_; }
  int accepted() const { return accepted_; }

 private:
  // Waits for a client, giving up when told to stop.
  int Accept() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    return -1;
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::atomic<int> accepted_{0};
};

}  // namespace velk::testing
