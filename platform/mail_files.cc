// Mail folders written beside their readers.
#include "platform/mail_files.h"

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

// Tries `attempt` (0 done, EAGAIN: held by another program, other: a DOS
// error number) until it is not held or wait_ms has passed.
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

int DeliverFile(const Directory& tmp_dir, const std::string& tmp_name, const Directory& final_dir,
                const std::string& final_name, std::string_view bytes) {
  RegularFile f;
  int err = f.Open(tmp_dir, tmp_name, RegularFile::Mode::kNew, 0600);
  if (err != 0) return err;
  err = f.Write(bytes.data(), bytes.size());
  if (err == 0) err = f.Sync();
  if (const int c = f.Close(); err == 0) err = c;
  if (err == 0 && host::RenameAt(tmp_dir.fd(), tmp_name.c_str(), final_dir.fd(), final_name.c_str()) != 0) {
    err = DosErrorFromErrno(errno, dos::kWriteError);
  }
  if (err != 0) {
    tmp_dir.Unlink(tmp_name);
    return err;
  }
  return final_dir.Sync();
}

// ---- LockedMailFile -----------------------------------------------------------

LockedMailFile::~LockedMailFile() { Abandon(); }

int LockedMailFile::Open(const Directory& dir, const std::string& host_name, int wait_ms) {
  Abandon();
  failed_at_.clear();
  error_ = 0;
  dir_ = &dir;
  failed_at_ = dir.PathOf(host_name);
  int err = file_.Open(dir, host_name, RegularFile::Mode::kAppendOrNew, 0600);
  if (err != 0) return err;

  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file
  err = Retrying(wait_ms, [&] {
    if (fcntl(file_.fd(), F_SETLK, &lock) == 0) return 0;
    return (errno == EACCES || errno == EAGAIN) ? EAGAIN : DosErrorFromErrno(errno, dos::kAccessDenied);
  });
  if (err != 0) {
    Release();
    return err == EAGAIN ? dos::kLockViolation : err;
  }

  dot_lock_ = host_name + ".lock";
  err = Retrying(wait_ms, [&] {
    RegularFile l;
    const int e = l.Open(dir, dot_lock_, RegularFile::Mode::kNew, 0644);
    if (e == dos::kAccessDenied && l.refused() == EntryKind::kNone) return EAGAIN;  // the name is taken
    if (e != 0) return e;
    const std::string pid = std::to_string(OwnProcessId()) + "\n";
    const int w = l.Write(pid.data(), pid.size());
    l.Close();
    if (w != 0) dir.Unlink(dot_lock_);
    return w;
  });
  if (err != 0) {
    Release();
    failed_at_ = dir.PathOf(dot_lock_);
    return err == EAGAIN ? dos::kLockViolation : err;
  }
  have_dot_lock_ = true;
  start_size_ = file_.Size();
  failed_at_.clear();
  return dos::kOk;
}

int LockedMailFile::ReadAll(std::string& out) {
  out.clear();
  if (!file_.IsOpen()) return dos::kFileNotOpen;
  out.resize(static_cast<size_t>(start_size_));
  const int64_t got = file_.ReadAt(0, out.data(), out.size());
  if (got < 0) return static_cast<int>(-got);
  out.resize(static_cast<size_t>(got));
  return dos::kOk;
}

int LockedMailFile::Append(std::string_view bytes) {
  if (!file_.IsOpen()) return dos::kFileNotOpen;
  if (error_ == 0) error_ = file_.Write(bytes.data(), bytes.size());  // at the end (O_APPEND)
  return error_;
}

int LockedMailFile::Commit() {
  if (!file_.IsOpen()) return dos::kFileNotOpen;
  if (error_ == 0) error_ = file_.Sync();
  const int result = error_;
  if (result != 0) {
    Abandon();
    return result;
  }
  Release();
  return dos::kOk;
}

void LockedMailFile::Abandon() {
  if (!file_.IsOpen()) return;
  if (have_dot_lock_ && file_.Size() > start_size_ && file_.Truncate(start_size_) == 0) file_.Sync();
  Release();
}

void LockedMailFile::Release() {
  if (have_dot_lock_ && dir_ != nullptr) dir_->Unlink(dot_lock_);
  have_dot_lock_ = false;
  if (file_.IsOpen()) file_.Close();  // gives the fcntl lock back
}

}  // namespace velk
