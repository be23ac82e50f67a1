// Heap accounting and the host's heap size.
#include "platform/heap.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace velk {

HeapAccount::HeapAccount(int64_t size) : size_(std::max<int64_t>(size, 0)) {}

bool HeapAccount::Take(int64_t n) {
  if (n < 0 || n > FreeBytes()) return false;
  used_ += n;
  return true;
}

void HeapAccount::Give(int64_t n) {
  if (n <= 0) return;
  used_ -= std::min(n, used_);
}

namespace {

// A whole decimal number without sign, or -1.
int64_t ParseCount(std::string_view s) {
  int64_t v = -1;
  if (s.empty()) return -1;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0) return -1;
  return v;
}

// MemAvailable in bytes from /proc/meminfo text, or -1.
int64_t MemAvailable(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = 0;
  while (at < meminfo.size()) {
    size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    int64_t kb = ParseCount(line.substr(0, digits));
    if (kb < 0) return -1;
    std::string_view unit = line.substr(digits);
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    return unit == "kB" || unit == "kB\r" ? kb * 1024 : kb;
  }
  return -1;
}

}  // namespace

int64_t HeapSizeFrom(const Environment& env, std::string_view meminfo, int64_t as_limit,
                     int64_t fallback) {
  if (auto it = env.find("VELK_HEAP_BYTES"); it != env.end()) {
    int64_t v = ParseCount(it->second);
    if (v >= 0) return v;
  }
  int64_t size = MemAvailable(meminfo);
  if (size < 0) size = std::max<int64_t>(fallback, 0);
  if (as_limit >= 0) size = std::min(size, as_limit);
  return size;
}

int64_t HostHeapSize(const Environment& env) {
  std::string meminfo;
  {
    std::ifstream in("/proc/meminfo");
    std::ostringstream ss;
    ss << in.rdbuf();
    meminfo = ss.str();
  }
  int64_t as_limit = -1;
  struct rlimit rl {};
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    as_limit = static_cast<int64_t>(rl.rlim_cur);
  }
  int64_t fallback = 0;
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) fallback = static_cast<int64_t>(pages) * page_size;
  return HeapSizeFrom(env, meminfo, as_limit, fallback);
}

}  // namespace velk
