// Directories as descriptors and the regular files below them.
#include "platform/store_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>

#include "platform/descriptor.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/name_match.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace velk {

namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

EntryKind KindAt(int dir_fd, const std::string& name) {
  struct stat st {};
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kNone;
  return KindOf(st.st_mode);
}

int CloseKeepingErrno(int fd) {
  const int e = errno;
  close(fd);
  errno = e;
  return -1;
}

}  // namespace

// ---- Directory ------------------------------------------------------------

Directory::~Directory() { Close(); }

Directory::Directory(Directory&& o) noexcept : fd_(o.fd_), host_path_(std::move(o.host_path_)) { o.fd_ = -1; }

Directory& Directory::operator=(Directory&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    host_path_ = std::move(o.host_path_);
    o.fd_ = -1;
  }
  return *this;
}

void Directory::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int Directory::Open(const std::string& host_path) {
  Close();
  const int fd = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return dos::kAccessDenied;
    return dos::kPathNotFound;
  }
  fd_ = fd;
  host_path_ = host_path;
  return dos::kOk;
}

int Directory::OpenBelow(const Directory& parent, const std::string& host_name, EntryKind* found) {
  Close();
  // O_DIRECTORY refuses anything else before it is opened (a device is
  // never opened, a FIFO never waited on); O_NOFOLLOW a link.
  const int fd = openat(parent.fd(), host_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == EMFILE || e == ENFILE) return dos::kTooManyOpenFiles;
    const EntryKind kind = KindAt(parent.fd(), host_name);
    if (found != nullptr) *found = kind;
    if (kind == EntryKind::kNone || e == ENOENT) return dos::kPathNotFound;
    return dos::kAccessDenied;
  }
  if (found != nullptr) *found = EntryKind::kDirectory;
  fd_ = fd;
  host_path_ = parent.PathOf(host_name);
  return dos::kOk;
}

std::string Directory::PathOf(std::string_view host_name) const {
  std::string p = host_path_;
  if (p.empty() || p.back() != '/') p.push_back('/');
  p += host_name;
  return p;
}

std::optional<std::string> Directory::Find(std::string_view cp437_name) const {
  if (fd_ < 0) return std::nullopt;
  std::string exact = HostNameFromCp437(cp437_name);
  if (KindAt(fd_, exact) != EntryKind::kNone) return exact;
  const int copy = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return std::nullopt;
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    close(copy);
    return std::nullopt;
  }
  std::optional<std::string> best = FoldedMatch(d, cp437_name);
  closedir(d);
  return best;
}

std::string Directory::Match(std::string_view cp437_name) const {
  if (auto found = Find(cp437_name)) return *found;
  return HostNameFromCp437(cp437_name);
}

EntryKind Directory::Kind(const std::string& host_name) const { return KindAt(fd_, host_name); }

std::vector<std::string> Directory::Names() const {
  std::vector<std::string> names;
  if (fd_ < 0) return names;
  const int copy = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    close(copy);
    return names;
  }
  while (struct dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

int Directory::MakeDirectory(const std::string& host_name) const {
  if (mkdirat(fd_, host_name.c_str(), 0777) != 0) {
    if (errno == ENOENT) return dos::kPathNotFound;
    return DosErrorFromErrno(errno, dos::kAccessDenied);
  }
  return dos::kOk;
}

int Directory::RemoveDirectory(const std::string& host_name) const {
  if (KindAt(fd_, host_name) != EntryKind::kDirectory) {
    return KindAt(fd_, host_name) == EntryKind::kNone ? dos::kPathNotFound : dos::kAccessDenied;
  }
  if (host::UnlinkAt(fd_, host_name.c_str(), AT_REMOVEDIR) != 0) {
    if (errno == ENOENT) return dos::kPathNotFound;
    return DosErrorFromErrno(errno, dos::kWriteError);
  }
  return dos::kOk;
}

int Directory::Unlink(const std::string& host_name) const {
  if (host::UnlinkAt(fd_, host_name.c_str(), 0) != 0) {
    if (errno == ENOENT) return dos::kFileNotFound;
    return DosErrorFromErrno(errno, dos::kWriteError);
  }
  return dos::kOk;
}

int Directory::RenameNoReplace(const std::string& from, const std::string& to, bool* taken) const {
  if (taken != nullptr) *taken = false;
  if (host::RenameAt(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) return dos::kOk;
  if (errno == EINVAL || errno == ENOSYS) {
    // No RENAME_NOREPLACE here: a hard link takes the name only when it is
    // free, then the old name goes.
    if (host::LinkAt(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
      if (host::UnlinkAt(fd_, from.c_str(), 0) != 0) return DosErrorFromErrno(errno, dos::kWriteError);
      return dos::kOk;
    }
  }
  if (errno == EEXIST) {
    if (taken != nullptr) *taken = true;
    return dos::kAccessDenied;
  }
  return DosErrorFromErrno(errno, dos::kWriteError);
}

int Directory::Rename(const std::string& from, const std::string& to) const {
  if (host::RenameAt(fd_, from.c_str(), fd_, to.c_str()) != 0) return DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

int Directory::Sync() const {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (host::Fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

int Directory::SyncFileSystem() const {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (host::SyncFs(fd_) != 0) return DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

uint64_t Directory::Device() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_dev);
}

int Directory::CreateFile(const std::string& host_name, int* fd, unsigned perms) const {
  *fd = -1;
  if (fd_ < 0) return dos::kPathNotFound;
  const int made = openat(fd_, host_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          static_cast<mode_t>(perms));
  if (made < 0) {
    if (errno == EEXIST) return dos::kFileExists;
    if (errno == ENOENT) return dos::kFileNotFound;
    return DosErrorFromErrno(errno, dos::kAccessDenied);
  }
  *fd = made;
  return dos::kOk;
}

bool Directory::HostCanHold(std::string_view host_path) {
  if (host_path.size() >= PATH_MAX) return false;
  size_t at = 0;
  while (at < host_path.size()) {
    size_t slash = host_path.find('/', at);
    if (slash == std::string_view::npos) slash = host_path.size();
    if (slash - at > NAME_MAX) return false;
    at = slash + 1;
  }
  return true;
}

// ---- RegularFile ----------------------------------------------------------

RegularFile::~RegularFile() {
  if (fd_ >= 0) close(fd_);
}

RegularFile::RegularFile(RegularFile&& o) noexcept : fd_(o.fd_), refused_(o.refused_) { o.fd_ = -1; }

RegularFile& RegularFile::operator=(RegularFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) close(fd_);
    fd_ = o.fd_;
    refused_ = o.refused_;
    o.fd_ = -1;
  }
  return *this;
}

int RegularFile::Open(const Directory& dir, const std::string& host_name, Mode mode, unsigned perms) {
  if (fd_ >= 0) Close();
  refused_ = EntryKind::kNone;
  if (!dir.IsOpen()) return dos::kPathNotFound;
  int access = O_RDWR;
  if (mode == Mode::kRead) access = O_RDONLY;
  if (mode == Mode::kAppend || mode == Mode::kAppendOrNew) access = O_RDWR | O_APPEND;
  const int common = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  const bool may_make = mode == Mode::kNew || mode == Mode::kAppendOrNew || mode == Mode::kReadWriteOrNew;

  int fd = -1;
  // A few rounds: a name that appears or goes between two tries.
  for (int round = 0; round < 8 && fd < 0; ++round) {
    const EntryKind kind = KindAt(dir.fd(), host_name);
    if (kind == EntryKind::kNone) {
      if (!may_make) return dos::kFileNotFound;
      fd = openat(dir.fd(), host_name.c_str(), access | common | O_CREAT | O_EXCL, static_cast<mode_t>(perms));
      if (fd < 0 && errno == EEXIST) continue;
    } else if (mode == Mode::kNew) {
      refused_ = kind == EntryKind::kFile ? EntryKind::kNone : kind;
      return dos::kAccessDenied;
    } else if (kind != EntryKind::kFile) {
      refused_ = kind;
      return dos::kAccessDenied;
    } else {
      fd = openat(dir.fd(), host_name.c_str(), access | common);
      if (fd < 0 && errno == ENOENT) continue;
    }
    if (fd < 0) {
      if (errno == ELOOP) refused_ = EntryKind::kLink;
      if (errno == EISDIR) refused_ = EntryKind::kDirectory;
      if (errno == ENXIO) refused_ = EntryKind::kOther;
      return DosErrorFromErrno(errno, dos::kAccessDenied);
    }
  }
  if (fd < 0) return dos::kAccessDenied;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return DosErrorFromErrno(errno, dos::kAccessDenied);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    refused_ = KindOf(st.st_mode);
    return dos::kAccessDenied;
  }
  // O_NONBLOCK, which kept a FIFO from blocking the open, means nothing
  // for a regular file: it stays.
  fd_ = fd;
  return dos::kOk;
}

int64_t RegularFile::Size() const { return SizeOfDescriptor(fd_); }

FileIdentity RegularFile::Identity() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return {};
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

uint32_t RegularFile::DosTime() const { return DosTimeOfDescriptor(fd_); }

int64_t RegularFile::ModifiedAt() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtime);
}

int64_t RegularFile::ReadAt(int64_t pos, void* buf, size_t n) const {
  if (fd_ < 0) return -dos::kFileNotOpen;
  auto* p = static_cast<char*>(buf);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd_, p + got, n - got, static_cast<off_t>(pos) + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -DosErrorFromErrno(errno, dos::kReadError);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}

int WriteAll(int fd, const void* bytes, size_t n) {
  const auto* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = host::Write(fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, dos::kWriteError);
    }
    if (w == 0) return dos::kWriteError;
    done += static_cast<size_t>(w);
  }
  return dos::kOk;
}

int RegularFile::Write(const void* buf, size_t n) {
  if (fd_ < 0) return dos::kFileNotOpen;
  return WriteAll(fd_, buf, n);
}

int RegularFile::Truncate(int64_t size) {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (host::Ftruncate(fd_, static_cast<off_t>(size)) != 0) return DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

int RegularFile::Sync() {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (host::Fsync(fd_) != 0) return DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

int RegularFile::SyncFileSystem() {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (host::SyncFs(fd_) != 0) return DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

int RegularFile::Lock() {
  if (fd_ < 0) return dos::kFileNotOpen;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return DosErrorFromErrno(errno, dos::kAccessDenied);
  }
  return dos::kOk;
}

bool RegularFile::TryLock() { return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0; }

int RegularFile::Duplicate() const { return fd_ < 0 ? -1 : fcntl(fd_, F_DUPFD_CLOEXEC, 0); }

int RegularFile::Close() {
  if (fd_ < 0) return dos::kFileNotOpen;
  const int r = close(fd_);
  fd_ = -1;
  if (r != 0 && errno != EINTR) return DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

int ReadWholeFile(const Directory& dir, const std::string& host_name, std::string& out, int64_t* mtime,
                  size_t max_bytes, EntryKind* found) {
  out.clear();
  if (found != nullptr) *found = EntryKind::kNone;
  if (!dir.IsOpen()) return dos::kPathNotFound;
  struct stat st {};
  if (fstatat(dir.fd(), host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? dos::kFileNotFound : DosErrorFromErrno(errno, dos::kReadError);
  }
  const EntryKind kind = KindOf(st.st_mode);
  if (found != nullptr) *found = kind;
  if (kind != EntryKind::kFile) return dos::kAccessDenied;
  // O_NONBLOCK: what was swapped in since the look cannot hang the open.
  const int fd = openat(dir.fd(), host_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return dos::kFileNotFound;
    if (errno == ELOOP && found != nullptr) *found = EntryKind::kLink;
    return DosErrorFromErrno(errno, dos::kAccessDenied);
  }
  if (mtime != nullptr) *mtime = static_cast<int64_t>(st.st_mtime);
  // One read of the size looked at (and a byte more, to see the end); a
  // read that gives less than asked for is at the end of a regular file.
  out.resize(std::min(static_cast<size_t>(st.st_size) + 1, max_bytes));
  size_t have = 0;
  int err = dos::kOk;
  for (;;) {
    if (have == out.size()) {
      if (have >= max_bytes) break;
      out.resize(std::min(max_bytes, out.size() * 2));
    }
    const ssize_t r = read(fd, out.data() + have, out.size() - have);
    if (r < 0) {
      if (errno == EINTR) continue;
      err = DosErrorFromErrno(errno, dos::kReadError);
      break;
    }
    have += static_cast<size_t>(r);
    if (r == 0 || have < out.size()) break;
  }
  close(fd);
  out.resize(err == dos::kOk ? have : 0);
  return err;
}

// ---- atomic replacement ---------------------------------------------------

PendingFile::~PendingFile() { Discard(); }

int PendingFile::Open(const Directory& dir, const std::string& host_name, bool held) {
  Discard();
  if (host_name.empty() || !dir.IsOpen()) return dos::kPathNotFound;
  const std::string temp = "." + host_name + ".velk-tmp";
  if (held) {
    // One that is locked is being filled: not left behind.
    RegularFile other;
    if (other.Open(dir, temp, RegularFile::Mode::kRead) == dos::kOk && !other.TryLock()) return dos::kAccessDenied;
  }
  // A temp file left behind by an earlier run that was cut short.
  if (int err = dir.Unlink(temp); err != dos::kOk && err != dos::kFileNotFound) return err;
  if (int err = out_.Open(dir, temp, RegularFile::Mode::kNew); err != dos::kOk) return err;
  if (held) {
    if (int err = out_.Lock(); err != dos::kOk) {
      out_.Close();
      dir.Unlink(temp);
      return err;
    }
  }
  dir_ = &dir;
  temp_ = temp;
  synced_ = false;
  return dos::kOk;
}

int PendingFile::Place(const std::string& host_name, bool replace, bool* taken) {
  if (taken != nullptr) *taken = false;
  if (dir_ == nullptr) return dos::kFileNotOpen;
  if (!synced_) {
    if (int err = out_.Sync(); err != dos::kOk) return err;
    if (int err = out_.Close(); err != dos::kOk) return err;
    synced_ = true;
  }
  if (replace) {
    if (int err = dir_->Rename(temp_, host_name); err != dos::kOk) return err;
  } else {
    if (int err = dir_->RenameNoReplace(temp_, host_name, taken); err != dos::kOk) return err;
  }
  const Directory& dir = *dir_;
  dir_ = nullptr;  // placed: nothing to remove any more
  return dir.Sync();
}

void PendingFile::Discard() {
  if (dir_ == nullptr) return;
  if (out_.IsOpen()) out_.Close();
  dir_->Unlink(temp_);
  dir_ = nullptr;
}

namespace {

// Writes bytes into a pending file beside host_name and puts it at
// host_name: over what is there (replace), or only where nothing is.
int PlaceFileAt(const Directory& dir, const std::string& host_name, std::string_view bytes, bool replace) {
  if (host_name.empty()) return dos::kPathNotFound;
  if (!dir.IsOpen()) return dos::kPathNotFound;
  struct stat old {};
  const bool had_old = fstatat(dir.fd(), host_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  // Refused before anything is made.
  if (had_old && (S_ISDIR(old.st_mode) || !replace)) return dos::kAccessDenied;
  PendingFile out;
  if (int err = out.Open(dir, host_name); err != dos::kOk) return err;
  if (had_old && S_ISREG(old.st_mode) && fchmod(out.file().fd(), old.st_mode & 07777) != 0) {
    return DosErrorFromErrno(errno, dos::kWriteError);
  }
  if (int err = out.Write(bytes.data(), bytes.size()); err != dos::kOk) return err;
  return out.Place(host_name, replace);
}

}  // namespace

int ReplaceFileAt(const Directory& dir, const std::string& host_name, std::string_view bytes) {
  return PlaceFileAt(dir, host_name, bytes, true);
}

int CreateFileAt(const Directory& dir, const std::string& host_name, std::string_view bytes) {
  return PlaceFileAt(dir, host_name, bytes, false);
}

}  // namespace velk
