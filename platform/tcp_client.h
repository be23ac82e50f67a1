// A TCP client connection (the live monitor's KISS port): connecting with
// a time limit, reading what has arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk {

/// Connects to host (a name, an IPv4 or IPv6 address) and port, waiting at
/// most timeout_ms.  Returns the connected socket (non-blocking,
/// close-on-exec), or -1 with *error saying why.
int ConnectTcp(const std::string& host, const std::string& port, int timeout_ms, std::string* error);

/// Waits at most timeout_ms for bytes on the socket and reads what is
/// there into buf: the count, 0 when nothing came in time, -1 when the
/// other side closed the connection or it failed (*error says which).
int64_t ReadTcp(int fd, char* buf, size_t n, int timeout_ms, std::string* error);

/// Closes the socket (nothing for -1).
void CloseTcp(int fd);

}  // namespace velk
