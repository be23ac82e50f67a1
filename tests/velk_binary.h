// Where the velk program of this build lies, for everything that runs it
// as a process: the pseudo-terminal and headless harnesses and the
// benchmarks.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace velk::testing {

/// Whether path names a regular file this process may execute.
inline bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

/// The velk binary: $VELK_BINARY when set, else the velk at the top of the
/// build tree this program lies in (build/velk_tests, build/tests/x_tests
/// and build/bench/bench_x all find build/velk), else velk beside it.
inline std::string FindVelkBinary() {
  const char* env = std::getenv("VELK_BINARY");
  if (env != nullptr && *env != '\0') return env;
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "velk";
  const std::string self(buf, static_cast<size_t>(n));
  auto dir_of = [](const std::string& path) -> std::string {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
  };
  std::string dir = dir_of(self);
  for (int up = 0; up < 3; ++up) {
    const std::string candidate = dir + "/velk";
    if (IsExecutableFile(candidate)) return candidate;
    dir = dir_of(dir);
  }
  return dir_of(self) + "/velk";
}

}  // namespace velk::testing
