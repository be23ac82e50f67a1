// Mail folders written beside their readers, and reading many files of one
// directory.
#include "platform/mail_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/file_calls.h"

namespace velk {
namespace {

constexpr int kRetryMs = 50;

// Writes every byte; errno on failure (ENOSPC for a write that took none).
int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = host::Write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return ENOSPC;
    done += static_cast<size_t>(w);
  }
  return 0;
}

// Opens a regular file without following a link at the last component
// (O_NONBLOCK, so that a FIFO put there cannot hang the open; for a file
// that is read only it changes nothing, and a file written to has it
// cleared); -1 with errno (EACCES for what is no regular file).  *st gets
// the file's status.
int OpenRegularAt(int dir_fd, const char* name, int flags, mode_t mode, struct stat* st) {
  const int fd = openat(dir_fd, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) {
    if (errno == ELOOP) errno = EACCES;  // a link: no regular file
    return -1;
  }
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    const int e = S_ISDIR(st->st_mode) ? EISDIR : EACCES;
    close(fd);
    errno = e;
    return -1;
  }
  if ((flags & O_ACCMODE) != O_RDONLY) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

int OpenRegularAt(int dir_fd, const char* name, int flags, mode_t mode = 0600) {
  struct stat st {};
  return OpenRegularAt(dir_fd, name, flags, mode, &st);
}

// Reads to the end of fd into out (from out's start), expecting `size`
// bytes: a read that gives fewer than asked for ends it, as a regular
// file's read does only at its end.  errno or 0.
int ReadToEnd(int fd, size_t size, std::string& out, size_t max_bytes = SIZE_MAX) {
  out.resize(std::min(size + 1, max_bytes));
  size_t have = 0;
  for (;;) {
    if (have == out.size()) {
      if (have >= max_bytes) break;
      out.resize(std::min(max_bytes, out.size() * 2));
    }
    const ssize_t r = read(fd, out.data() + have, out.size() - have);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    have += static_cast<size_t>(r);
    if (r == 0 || have < out.size()) break;
  }
  out.resize(have);
  return 0;
}

// Tries `attempt` (0 done, EAGAIN-like busy, other errno) until it is not
// busy or wait_ms has passed.
template <class Attempt>
int Retrying(int wait_ms, Attempt&& attempt) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int e = attempt();
    if (e != EAGAIN) return e;
    if (std::chrono::steady_clock::now() >= until) return EAGAIN;
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
  }
}

}  // namespace

int64_t OwnProcessId() { return static_cast<int64_t>(getpid()); }

int MakeHostDirectories(const std::string& host_path, unsigned mode) {
  if (host_path.empty()) return dos::kPathNotFound;
  struct stat st {};
  if (stat(host_path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? dos::kOk : dos::kAccessDenied;
  const std::string parent = HostDirectoryOf(host_path);
  if (parent != host_path) {
    if (int err = MakeHostDirectories(parent, mode); err != 0) return err;
  }
  if (mkdir(host_path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
    return DosErrorFromErrno(errno, dos::kAccessDenied, host_path);
  }
  return dos::kOk;
}

int ListHostNames(const std::string& host_dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = opendir(host_dir.c_str());
  if (d == nullptr) return errno == ENOENT ? dos::kPathNotFound : DosErrorFromErrno(errno, dos::kPathNotFound);
  while (struct dirent* e = readdir(d)) {
    const std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    names.emplace_back(n);
  }
  closedir(d);
  return dos::kOk;
}

int ReadHostFileStart(const std::string& host_path, size_t max_bytes, std::string& out) {
  out.clear();
  struct stat st {};
  const int fd = OpenRegularAt(AT_FDCWD, host_path.c_str(), O_RDONLY, 0, &st);
  if (fd < 0) return DosErrorFromErrno(errno, dos::kReadError, host_path);
  const int e = ReadToEnd(fd, static_cast<size_t>(st.st_size), out, max_bytes);
  close(fd);
  return e == 0 ? dos::kOk : DosErrorFromErrno(e, dos::kReadError);
}

int DeliverHostFile(const std::string& tmp_path, const std::string& final_path, std::string_view bytes) {
  const int fd = open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return DosErrorFromErrno(errno, dos::kWriteError, tmp_path);
  int e = WriteAll(fd, bytes);
  if (e == 0 && host::Fsync(fd) != 0) e = errno;
  if (close(fd) != 0 && e == 0 && errno != EINTR) e = errno;
  if (e == 0 && host::Rename(tmp_path.c_str(), final_path.c_str()) != 0) e = errno;
  if (e != 0) {
    host::Unlink(tmp_path.c_str());
    return DosErrorFromErrno(e, dos::kWriteError, final_path);
  }
  return SyncDirectory(HostDirectoryOf(final_path));
}

// ---- LockedMailFile -----------------------------------------------------------

LockedMailFile::~LockedMailFile() { Abandon(); }

int LockedMailFile::Open(const std::string& host_path, int wait_ms) {
  Abandon();
  failed_at_.clear();
  error_ = 0;
  path_ = host_path;
  fd_ = OpenRegularAt(AT_FDCWD, host_path.c_str(), O_RDWR | O_CREAT);
  if (fd_ < 0) {
    failed_at_ = host_path;
    return DosErrorFromErrno(errno, dos::kWriteError, host_path);
  }

  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file
  int e = Retrying(wait_ms, [&] {
    if (fcntl(fd_, F_SETLK, &lock) == 0) return 0;
    return (errno == EACCES || errno == EAGAIN) ? EAGAIN : errno;
  });
  if (e != 0) {
    Release();
    failed_at_ = host_path;
    return e == EAGAIN ? dos::kLockViolation : DosErrorFromErrno(e, dos::kAccessDenied, host_path);
  }

  dot_lock_ = host_path + ".lock";
  e = Retrying(wait_ms, [&] {
    const int lfd = open(dot_lock_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lfd < 0) return errno == EEXIST ? EAGAIN : errno;
    const std::string pid = std::to_string(getpid()) + "\n";
    const int we = WriteAll(lfd, pid);
    close(lfd);
    if (we != 0) {
      host::Unlink(dot_lock_.c_str());
      return we;
    }
    return 0;
  });
  if (e != 0) {
    Release();
    failed_at_ = dot_lock_;
    return e == EAGAIN ? dos::kLockViolation : DosErrorFromErrno(e, dos::kAccessDenied, dot_lock_);
  }
  have_dot_lock_ = true;

  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    const int se = errno;
    Release();
    failed_at_ = host_path;
    return DosErrorFromErrno(se, dos::kReadError);
  }
  start_size_ = st.st_size;
  return dos::kOk;
}

int LockedMailFile::ReadAll(std::string& out) {
  out.clear();
  if (fd_ < 0) return dos::kFileNotOpen;
  if (lseek(fd_, 0, SEEK_SET) < 0) return DosErrorFromErrno(errno, dos::kReadError);
  const int e = ReadToEnd(fd_, static_cast<size_t>(start_size_), out);
  return e == 0 ? dos::kOk : DosErrorFromErrno(e, dos::kReadError);
}

int LockedMailFile::Append(std::string_view bytes) {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (error_ != 0) return error_;
  int e = lseek(fd_, 0, SEEK_END) < 0 ? errno : 0;
  if (e == 0) e = WriteAll(fd_, bytes);
  if (e != 0) error_ = DosErrorFromErrno(e, dos::kWriteError);
  return error_;
}

int LockedMailFile::Commit() {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (error_ == 0 && host::Fsync(fd_) != 0) error_ = DosErrorFromErrno(errno, dos::kWriteError);
  const int result = error_;
  if (result != 0) {
    Abandon();
    return result;
  }
  Release();
  return dos::kOk;
}

void LockedMailFile::Abandon() {
  if (fd_ < 0) return;
  struct stat st {};
  if (fstat(fd_, &st) == 0 && st.st_size > start_size_ && have_dot_lock_) {
    if (ftruncate(fd_, start_size_) == 0) host::Fsync(fd_);
  }
  Release();
}

void LockedMailFile::Release() {
  if (have_dot_lock_) host::Unlink(dot_lock_.c_str());
  have_dot_lock_ = false;
  if (fd_ >= 0) close(fd_);  // gives the fcntl lock back
  fd_ = -1;
}

// ---- DirectoryReader ---------------------------------------------------------------

DirectoryReader::~DirectoryReader() { Close(); }

void DirectoryReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int DirectoryReader::Open(const std::string& host_dir) {
  Close();
  fd_ = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) return DosErrorFromErrno(errno, dos::kPathNotFound, host_dir);
  return dos::kOk;
}

int DirectoryReader::ReadFile(const std::string& name, std::string& out, int64_t* mtime) const {
  out.clear();
  if (fd_ < 0) return dos::kFileNotOpen;
  struct stat st {};
  const int fd = OpenRegularAt(fd_, name.c_str(), O_RDONLY, 0, &st);
  if (fd < 0) {
    if (errno == ENOENT) return dos::kFileNotFound;
    return DosErrorFromErrno(errno, dos::kReadError);
  }
  if (mtime != nullptr) *mtime = static_cast<int64_t>(st.st_mtime);
  const int e = ReadToEnd(fd, static_cast<size_t>(st.st_size), out);
  close(fd);
  return e == 0 ? dos::kOk : DosErrorFromErrno(e, dos::kReadError);
}

}  // namespace velk
