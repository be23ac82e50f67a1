// The file layer's changing system calls and their fault seam.
#include "platform/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <climits>
#include <mutex>

namespace velk {
namespace {

// The standing fault: which kind, the number that fails, its errno, the
// calls of that kind so far and the journal of every changing call.  No
// fault: armed is false and nothing is counted or written down.
struct Standing {
  std::atomic<bool> armed{false};
  std::atomic<int> kind{0};
  std::atomic<int> nth{0};
  std::atomic<int> error{0};
  std::atomic<int> calls{0};
  std::vector<FileCallRecord>* journal = nullptr;
  std::mutex journal_mutex;  // calls may come from several threads
};
Standing g_fault;

// Counts a call of this kind; true (errno set) when it is the one to fail.
bool Fails(FileCall call) {
  if (!g_fault.armed.load(std::memory_order_relaxed)) return false;
  if (g_fault.kind.load(std::memory_order_relaxed) != static_cast<int>(call)) return false;
  const int n = g_fault.calls.fetch_add(1) + 1;
  if (n != g_fault.nth.load(std::memory_order_relaxed)) return false;
  errno = g_fault.error.load(std::memory_order_relaxed);
  return true;
}

// The host path an open descriptor names (AT_FDCWD: the working directory).
std::string PathOfFd(int fd) {
  char buf[PATH_MAX];
  if (fd == AT_FDCWD) return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string PathAt(int dir, const char* name) {
  if (name != nullptr && name[0] == '/') return name;
  return PathOfFd(dir) + "/" + (name != nullptr ? name : "");
}

// Writes the call down while a fault stands; gives the call's result.
template <class R>
R Note(FileCall call, bool faulted, R result, std::string path, std::string from = {}, bool whole_fs = false) {
  if (g_fault.armed.load(std::memory_order_relaxed) && g_fault.journal != nullptr) {
    const int e = errno;
    std::lock_guard<std::mutex> lock(g_fault.journal_mutex);
    g_fault.journal->push_back({call, std::move(path), std::move(from), result < 0, faulted, whole_fs});
    errno = e;
  }
  return result;
}

bool Journaling() { return g_fault.armed.load(std::memory_order_relaxed); }

}  // namespace

namespace host {

ssize_t Write(int fd, const void* bytes, size_t n) {
  const bool faulted = Fails(FileCall::kWrite);
  const ssize_t r = faulted ? -1 : ::write(fd, bytes, n);
  return Journaling() ? Note(FileCall::kWrite, faulted, r, PathOfFd(fd)) : r;
}

int Ftruncate(int fd, off_t length) {
  const bool faulted = Fails(FileCall::kWrite);
  const int r = faulted ? -1 : ::ftruncate(fd, length);
  return Journaling() ? Note(FileCall::kWrite, faulted, r, PathOfFd(fd)) : r;
}

int Fsync(int fd) {
  const bool faulted = Fails(FileCall::kFsync);
  const int r = faulted ? -1 : ::fsync(fd);
  return Journaling() ? Note(FileCall::kFsync, faulted, r, PathOfFd(fd)) : r;
}

int Fdatasync(int fd) {
  const bool faulted = Fails(FileCall::kFsync);
  const int r = faulted ? -1 : ::fdatasync(fd);
  return Journaling() ? Note(FileCall::kFsync, faulted, r, PathOfFd(fd)) : r;
}

int SyncFs(int fd) {
  const bool faulted = Fails(FileCall::kFsync);
  const int r = faulted ? -1 : ::syncfs(fd);
  return Journaling() ? Note(FileCall::kFsync, faulted, r, PathOfFd(fd), {}, true) : r;
}

int Rename(const char* from, const char* to) {
  const bool faulted = Fails(FileCall::kRename);
  const int r = faulted ? -1 : ::rename(from, to);
  return Journaling() ? Note(FileCall::kRename, faulted, r, PathAt(AT_FDCWD, to), PathAt(AT_FDCWD, from)) : r;
}

int RenameAt(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  const bool faulted = Fails(FileCall::kRename);
  const int r = faulted ? -1 : ::renameat2(from_dir, from, to_dir, to, flags);
  return Journaling() ? Note(FileCall::kRename, faulted, r, PathAt(to_dir, to), PathAt(from_dir, from)) : r;
}

int LinkAt(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  const bool faulted = Fails(FileCall::kRename);
  const int r = faulted ? -1 : ::linkat(from_dir, from, to_dir, to, flags);
  return Journaling() ? Note(FileCall::kRename, faulted, r, PathAt(to_dir, to), PathAt(from_dir, from)) : r;
}

int Unlink(const char* path) {
  // The path first: once the name is gone there is nothing to resolve.
  std::string where = Journaling() ? PathAt(AT_FDCWD, path) : std::string();
  const bool faulted = Fails(FileCall::kUnlink);
  const int r = faulted ? -1 : ::unlink(path);
  return Journaling() ? Note(FileCall::kUnlink, faulted, r, std::move(where)) : r;
}

int UnlinkAt(int dir, const char* name, int flags) {
  std::string where = Journaling() ? PathAt(dir, name) : std::string();
  const bool faulted = Fails(FileCall::kUnlink);
  const int r = faulted ? -1 : ::unlinkat(dir, name, flags);
  return Journaling() ? Note(FileCall::kUnlink, faulted, r, std::move(where)) : r;
}

}  // namespace host

FileFault::FileFault(FileCall call, int nth, int error) : nth_(nth) {
  assert(!g_fault.armed.load());
  g_fault.kind = static_cast<int>(call);
  g_fault.nth = nth;
  g_fault.error = error;
  g_fault.calls = 0;
  g_fault.journal = &journal_;
  g_fault.armed = true;
}

FileFault::~FileFault() {
  g_fault.armed = false;
  g_fault.journal = nullptr;
}

int FileFault::calls() const { return g_fault.calls.load(); }

}  // namespace velk
