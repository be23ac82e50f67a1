// Host figures: uname, statvfs, /proc/self/exe, environ.
#include "platform/host_info.h"

#include <limits.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

extern char** environ;

namespace velk {

int ProcessorClass() { return 2; }

OsVersion ParseOsRelease(std::string_view release) {
  OsVersion v;
  size_t i = 0;
  auto number = [&release, &i](int* out) {
    int n = 0;
    bool any = false;
    while (i < release.size() && release[i] >= '0' && release[i] <= '9') {
      if (n < 100000) n = n * 10 + (release[i] - '0');
      ++i;
      any = true;
    }
    if (any) *out = n;
    return any;
  };
  if (!number(&v.major)) return v;
  if (i < release.size() && release[i] == '.') {
    ++i;
    number(&v.minor);
  }
  return v;
}

OsVersion HostOsVersion() {
  struct utsname u {};
  if (uname(&u) != 0) return {};
  return ParseOsRelease(u.release);
}

std::optional<DriveSpace> DriveSpaceOf(const FileSystem& fs, char d) {
  std::optional<std::string> root = fs.DriveRoot(d);
  if (!root) return std::nullopt;
  struct statvfs sv {};
  if (statvfs(root->c_str(), &sv) != 0) return std::nullopt;
  const auto unit = static_cast<int64_t>(sv.f_frsize != 0 ? sv.f_frsize : sv.f_bsize);
  DriveSpace s;
  s.size = static_cast<int64_t>(sv.f_blocks) * unit;
  s.free = static_cast<int64_t>(sv.f_bavail) * unit;
  return s;
}

std::string OwnProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::vector<std::string> EnvironmentStrings() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace velk
