// Byte files and buffered text output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/descriptor.h"
#include "platform/file_calls.h"
#include "platform/files.h"

namespace velk {

namespace {

// Opens without hanging on a pipe and refuses what is not a file: a
// directory, a pipe or a socket gives EISDIR / EACCES.  A file opened for
// writing is never reached through a symbolic link at its own name (ELOOP).
// Gives the fd or -1 with errno set.
int OpenRegular(const std::string& path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) != O_RDONLY) flags |= O_NOFOLLOW;
  int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace

// ---- ByteFile -------------------------------------------------------------

ByteFile::~ByteFile() {
  if (fd_ >= 0) close(fd_);
}

ByteFile::ByteFile(ByteFile&& o) noexcept
    : fd_(o.fd_), pos_(o.pos_), error_(o.error_), read_only_(o.read_only_),
      host_path_(std::move(o.host_path_)) {
  o.fd_ = -1;
  o.pos_ = 0;
}

ByteFile& ByteFile::operator=(ByteFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) close(fd_);
    fd_ = o.fd_;
    pos_ = o.pos_;
    error_ = o.error_;
    read_only_ = o.read_only_;
    host_path_ = std::move(o.host_path_);
    o.fd_ = -1;
    o.pos_ = 0;
  }
  return *this;
}

int ByteFile::Open(const FileSystem& fs, std::string_view dos_path, Mode mode) {
  int err = 0;
  std::optional<std::string> host = fs.HostPath(dos_path, &err);
  if (!host) {
    if (fd_ >= 0) Close();
    error_ = err;
    return err;
  }
  return OpenFd(*host, mode);
}

int ByteFile::OpenHost(const std::string& host_path, Mode mode) { return OpenFd(host_path, mode); }

int ByteFile::OpenFd(const std::string& host_path, Mode mode) {
  if (fd_ >= 0) Close();
  int flags = O_RDWR;
  if (mode == Mode::kRead) flags = O_RDONLY;
  if (mode == Mode::kCreate) flags = O_RDWR | O_CREAT | O_TRUNC;
  int fd = OpenRegular(host_path, flags, 0666);
  if (fd < 0) {
    error_ = DosErrorFromErrno(errno, dos::kAccessDenied, host_path);
    return error_;
  }
  fd_ = fd;
  pos_ = 0;
  error_ = 0;
  read_only_ = mode == Mode::kRead;
  host_path_ = host_path;
  return dos::kOk;
}

int64_t ByteFile::Read(void* buf, size_t n) {
  if (fd_ < 0) {
    error_ = dos::kFileNotOpen;
    return -1;
  }
  auto* p = static_cast<char*>(buf);
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd_, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      error_ = DosErrorFromErrno(errno, dos::kReadError);
      // The offset is unknown after a failed read: put it back.
      pos_ += static_cast<int64_t>(got);
      lseek(fd_, pos_, SEEK_SET);
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  pos_ += static_cast<int64_t>(got);
  return static_cast<int64_t>(got);
}

int ByteFile::Write(const void* buf, size_t n) {
  if (fd_ < 0) return error_ = dos::kFileNotOpen;
  if (read_only_) return error_ = dos::kAccessDenied;
  const auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w = host::Write(fd_, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      pos_ += static_cast<int64_t>(done);
      return error_ = DosErrorFromErrno(errno, dos::kWriteError);
    }
    if (w == 0) {
      pos_ += static_cast<int64_t>(done);
      return error_ = dos::kWriteError;
    }
    done += static_cast<size_t>(w);
  }
  pos_ += static_cast<int64_t>(done);
  return dos::kOk;
}

int ByteFile::Seek(int64_t pos) {
  if (fd_ < 0) return error_ = dos::kFileNotOpen;
  if (pos < 0) return error_ = dos::kReadError;
  if (lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) {
    return error_ = DosErrorFromErrno(errno, dos::kReadError);
  }
  pos_ = pos;
  return dos::kOk;
}

int64_t SizeOfDescriptor(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

uint32_t DosTimeOfDescriptor(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return 0;
  return PackDosTime(static_cast<int64_t>(st.st_mtime));
}

int64_t ByteFile::Size() const { return SizeOfDescriptor(fd_); }

uint32_t ByteFile::DosTime() const { return DosTimeOfDescriptor(fd_); }

int ByteFile::Sync() {
  if (fd_ < 0) return error_ = dos::kFileNotOpen;
  if (host::Fsync(fd_) != 0) return error_ = DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

int ByteFile::Close() {
  if (fd_ < 0) return error_ = dos::kFileNotOpen;
  int r = close(fd_);
  fd_ = -1;
  pos_ = 0;
  if (r != 0 && errno != EINTR) return error_ = DosErrorFromErrno(errno, dos::kWriteError);
  return dos::kOk;
}

// ---- TextWriter -----------------------------------------------------------

TextWriter::~TextWriter() {
  if (fd_ >= 0) Close();
}

TextWriter::TextWriter(TextWriter&& o) noexcept
    : fd_(o.fd_),
      error_(o.error_),
      buf_(std::move(o.buf_)),
      kept_(std::move(o.kept_)),
      kept_limit_(o.kept_limit_),
      kept_flushed_(o.kept_flushed_),
      open_(std::move(o.open_)) {
  o.fd_ = -1;
  o.buf_.clear();
  o.kept_.reset();
  o.open_ = nullptr;
}

TextWriter& TextWriter::operator=(TextWriter&& o) noexcept {
  if (this != &o) {
    if (IsOpen()) Close();
    fd_ = o.fd_;
    error_ = o.error_;
    buf_ = std::move(o.buf_);
    kept_ = std::move(o.kept_);
    kept_limit_ = o.kept_limit_;
    kept_flushed_ = o.kept_flushed_;
    open_ = std::move(o.open_);
    o.fd_ = -1;
    o.buf_.clear();
    o.kept_.reset();
    o.open_ = nullptr;
  }
  return *this;
}

int TextWriter::Open(const FileSystem& fs, std::string_view dos_path, bool append) {
  int err = 0;
  std::optional<std::string> host = fs.HostPath(dos_path, &err);
  if (!host) {
    if (fd_ >= 0) Close();
    Record(err);
    return err;
  }
  return OpenHost(*host, append);
}

int TextWriter::OpenHost(const std::string& host_path, bool append, unsigned mode) {
  if (fd_ >= 0) Close();
  buf_.clear();
  kept_.reset();
  open_ = nullptr;
  int flags = O_WRONLY | (append ? O_APPEND : (O_CREAT | O_TRUNC));
  int fd = OpenRegular(host_path, flags, static_cast<mode_t>(mode));
  if (fd < 0) {
    int err = DosErrorFromErrno(errno, dos::kAccessDenied, host_path);
    Record(err);
    return err;
  }
  fd_ = fd;
  buf_.reserve(kBufferSize);
  return dos::kOk;
}

int TextWriter::OpenOwn(const std::string& host_path, Own how, unsigned mode) {
  if (fd_ >= 0) Close();
  buf_.clear();
  kept_.reset();
  open_ = nullptr;
  int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (how == Own::kNew) flags |= O_CREAT | O_EXCL;
  if (how == Own::kAppend) flags |= O_APPEND;
  int fd = open(host_path.c_str(), flags, static_cast<mode_t>(mode));
  if (fd < 0) {
    const int e = errno;
    // A link (ELOOP), a directory (EISDIR), a pipe without reader (ENXIO).
    int err = e == EEXIST                                 ? dos::kFileExists
              : e == ELOOP || e == EISDIR || e == ENXIO ? dos::kAccessDenied
                                                        : DosErrorFromErrno(e, dos::kAccessDenied, host_path);
    Record(err);
    return err;
  }
  struct stat st {};
  int err = dos::kOk;
  if (fstat(fd, &st) != 0) {
    err = DosErrorFromErrno(errno, dos::kAccessDenied);
  } else if (!S_ISREG(st.st_mode)) {
    err = dos::kAccessDenied;
  } else if (how == Own::kOverwrite && host::Ftruncate(fd, 0) != 0) {
    err = DosErrorFromErrno(errno, dos::kWriteError);
  }
  if (err != dos::kOk) {
    close(fd);
    Record(err);
    return err;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  fd_ = fd;
  buf_.reserve(kBufferSize);
  return dos::kOk;
}

int TextWriter::OpenDiscarding() {
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = DosErrorFromErrno(errno, dos::kAccessDenied);
    Record(err);
    return err;
  }
  TakeDescriptor(fd);
  return dos::kOk;
}

void TextWriter::TakeDescriptor(int fd) {
  if (fd_ >= 0) Close();
  buf_.clear();
  kept_.reset();
  open_ = nullptr;
  fd_ = fd;
  if (fd_ < 0) {
    Record(dos::kFileNotOpen);
    return;
  }
  buf_.reserve(kBufferSize);
}

void TextWriter::StartKeeping(std::shared_ptr<WrittenText> kept, size_t limit) {
  kept_ = std::move(kept);
  kept_->bytes.clear();
  kept_->size = 0;
  kept_->whole = true;
  kept_limit_ = limit;
  kept_flushed_ = 0;
}

void TextWriter::TakeDescriptor(int fd, std::shared_ptr<WrittenText> kept, size_t limit) {
  TakeDescriptor(fd);
  if (fd_ < 0 || kept == nullptr) return;
  StartKeeping(std::move(kept), limit);
}

void TextWriter::Hold(std::shared_ptr<WrittenText> kept, size_t limit, std::function<int()> open) {
  if (IsOpen()) Close();
  buf_.clear();
  StartKeeping(std::move(kept), limit);
  open_ = std::move(open);
}

void TextWriter::Keep(std::string_view bytes) {
  kept_->size += static_cast<int64_t>(bytes.size());
  if (!kept_->whole) return;
  if (kept_->bytes.size() + bytes.size() <= kept_limit_) {
    kept_->bytes.append(bytes);
    return;
  }
  if (fd_ < 0 && open_ != nullptr) {
    // Held with no file: now it is needed.
    const std::function<int()> open = std::move(open_);
    open_ = nullptr;
    const int fd = open();
    if (fd < 0) {
      Record(-fd);
      std::string().swap(kept_->bytes);
      kept_->whole = false;
      return;
    }
    fd_ = fd;
    buf_.reserve(kBufferSize);
  }
  // Too long to keep: what waits goes out, and the rest is buffered as
  // any writer's.
  WriteOut(kept_->bytes.data() + kept_flushed_, kept_->bytes.size() - kept_flushed_);
  std::string().swap(kept_->bytes);
  kept_->whole = false;
  kept_flushed_ = 0;
}

size_t TextWriter::WriteOut(const char* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = host::Write(fd_, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      Record(DosErrorFromErrno(errno, dos::kWriteError));
      break;
    }
    if (w == 0) {
      Record(dos::kWriteError);
      break;
    }
    done += static_cast<size_t>(w);
  }
  return done;
}

void TextWriter::Flush() {
  if (fd_ >= 0 && kept_ != nullptr && kept_->whole && kept_flushed_ < kept_->bytes.size()) {
    WriteOut(kept_->bytes.data() + kept_flushed_, kept_->bytes.size() - kept_flushed_);
    kept_flushed_ = kept_->bytes.size();
  }
  if (fd_ < 0 || buf_.empty()) return;
  WriteOut(buf_.data(), buf_.size());
  buf_.clear();
}

void TextWriter::Write(std::string_view bytes) {
  if (!IsOpen()) {
    Record(dos::kFileNotOpen);
    return;
  }
  if (kept_ != nullptr) {
    Keep(bytes);
    if (kept_->whole) return;
  }
  if (buf_.size() + bytes.size() > kBufferSize) {
    Flush();
    if (bytes.size() >= kBufferSize) {
      WriteOut(bytes.data(), bytes.size());
      return;
    }
  }
  buf_.append(bytes);
}

void TextWriter::WriteLn(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

size_t TextWriter::BlockWrite(const void* bytes, size_t count) {
  if (!IsOpen()) {
    // A block write to a text file not open for output reports 1, unlike
    // Write (103).
    Record(dos::kInvalidFunction);
    return 0;
  }
  const auto* p = static_cast<const char*>(bytes);
  if (kept_ != nullptr) {
    Keep(std::string_view(p, count));
    if (kept_->whole) return count;
  }
  if (count < kBufferSize - buf_.size()) {
    buf_.append(p, count);
    return count;
  }
  Flush();
  return WriteOut(p, count);
}

int TextWriter::Sync() {
  if (fd_ < 0) {
    Record(dos::kFileNotOpen);
    return error_;
  }
  Flush();
  if (host::Fsync(fd_) != 0) Record(DosErrorFromErrno(errno, dos::kWriteError));
  return error_;
}

int TextWriter::Close() {
  if (fd_ < 0 && open_ != nullptr) {
    // Held whole: the owner writes it.
    open_ = nullptr;
    kept_.reset();
    buf_.clear();
    return error_;
  }
  if (fd_ < 0) {
    Record(dos::kFileNotOpen);
    return error_;
  }
  Flush();
  if (close(fd_) != 0 && errno != EINTR) Record(DosErrorFromErrno(errno, dos::kWriteError));
  fd_ = -1;
  buf_.clear();
  kept_.reset();
  open_ = nullptr;
  return error_;
}

}  // namespace velk
