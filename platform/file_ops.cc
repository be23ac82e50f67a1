// Whole-file and directory operations, and atomic replacement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/store_files.h"

namespace velk {

namespace {

// The host path of a DOS path, or the DOS error through *err.
std::optional<std::string> Host(const FileSystem& fs, std::string_view dos_path, int* err) {
  *err = dos::kOk;
  if (dos_path.empty()) {
    *err = dos::kPathNotFound;
    return std::nullopt;
  }
  return fs.HostPath(dos_path, err);
}

}  // namespace

int DeleteFile(const FileSystem& fs, std::string_view dos_path) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  if (!host) return err;
  struct stat st {};
  if (lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dos::kAccessDenied;
  if (host::Unlink(host->c_str()) != 0) return DosErrorFromErrno(errno, dos::kAccessDenied, *host);
  return dos::kOk;
}

int MakeDirectory(const FileSystem& fs, std::string_view dos_path) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  if (!host) return err;
  if (mkdir(host->c_str(), 0777) != 0) {
    // A missing parent is a missing path, never a missing file.
    if (errno == ENOENT) return dos::kPathNotFound;
    return DosErrorFromErrno(errno, dos::kAccessDenied, *host);
  }
  return dos::kOk;
}

int RemoveDirectory(const FileSystem& fs, std::string_view dos_path) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  if (!host) return err;
  FileSystem::Parts target = fs.Split(dos_path);
  // "X:" alone names the current directory of drive X.
  FileSystem::Parts current = fs.Split(std::string(1, target.drive) + ":");
  bool same = current.components.size() == target.components.size();
  for (size_t i = 0; same && i < current.components.size(); ++i) {
    same = NamesEqualNoCase(current.components[i], target.components[i]);
  }
  if (same) return dos::kCurrentDirectory;
  if (rmdir(host->c_str()) != 0) {
    if (errno == ENOENT) return dos::kPathNotFound;
    if (errno == ENOTDIR) {
      struct stat st {};
      // The name is a file: DOS says access denied; a missing directory on
      // the way is a missing path.
      return stat(host->c_str(), &st) == 0 ? dos::kAccessDenied : dos::kPathNotFound;
    }
    return DosErrorFromErrno(errno, dos::kAccessDenied, *host);
  }
  return dos::kOk;
}

int ClearAttributes(const FileSystem& fs, std::string_view dos_path) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  if (!host) return err;
  struct stat st {};
  if (stat(host->c_str(), &st) != 0) return DosErrorFromErrno(errno, dos::kAccessDenied, *host);
  if (chmod(host->c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
    return DosErrorFromErrno(errno, dos::kAccessDenied, *host);
  }
  return dos::kOk;
}

bool FileExists(const FileSystem& fs, std::string_view dos_path) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  struct stat st {};
  return host && stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const FileSystem& fs, std::string_view dos_path) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  struct stat st {};
  return host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EntryExists(const FileSystem& fs, std::string_view dos_path) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  struct stat st {};
  return host && lstat(host->c_str(), &st) == 0;
}

EntryKind KindOfEntry(const FileSystem& fs, std::string_view dos_path) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  struct stat st {};
  if (!host || lstat(host->c_str(), &st) != 0) return EntryKind::kNone;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

int ReplaceFileAtomically(const FileSystem& fs, std::string_view dos_path, std::string_view bytes) {
  int err = 0;
  auto host = Host(fs, dos_path, &err);
  if (!host) return err;
  return ReplaceHostFileAtomically(*host, bytes);
}

namespace {

// ReplaceFileAt or CreateFileAt in host_path's directory.
int PlaceHostFile(const std::string& host_path, std::string_view bytes, bool replace) {
  const std::string dir = HostDirectoryOf(host_path);
  const std::string name = HostNameOf(host_path);
  if (name.empty()) return dos::kPathNotFound;
  Directory d;
  if (int err = d.Open(dir); err != dos::kOk) return err;
  return replace ? ReplaceFileAt(d, name, bytes) : CreateFileAt(d, name, bytes);
}

}  // namespace

int SyncDirectory(const std::string& host_dir) {
  int dfd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return DosErrorFromErrno(errno, dos::kWriteError, host_dir);
  int err = host::Fsync(dfd) == 0 ? dos::kOk : DosErrorFromErrno(errno, dos::kWriteError);
  close(dfd);
  return err;
}

int SyncHostFile(const std::string& host_path) {
  int fd = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, dos::kWriteError, host_path);
  int err = host::Fsync(fd) == 0 ? dos::kOk : DosErrorFromErrno(errno, dos::kWriteError);
  close(fd);
  return err;
}

std::string HostDirectoryOf(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::string HostNameOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

// ---- SyncList -------------------------------------------------------------

void SyncList::AddFile(const std::string& host_path) { files_.insert(host_path); }

void SyncList::AddDirectory(const std::string& host_dir) { dirs_.insert(host_dir); }

void SyncList::AddNewFile(const std::string& host_path) {
  AddFile(host_path);
  AddDirectory(HostDirectoryOf(host_path));
}

int SyncList::SyncAll() {
  // Files before directories: a name on disk is worth nothing before the
  // contents it names are.
  while (!files_.empty()) {
    if (int err = SyncHostFile(*files_.begin()); err != dos::kOk) return err;
    files_.erase(files_.begin());
  }
  while (!dirs_.empty()) {
    if (int err = SyncDirectory(*dirs_.begin()); err != dos::kOk) return err;
    dirs_.erase(dirs_.begin());
  }
  return dos::kOk;
}

int ReplaceHostFileAtomically(const std::string& host_path, std::string_view bytes) {
  return PlaceHostFile(host_path, bytes, /*replace=*/true);
}

int CreateHostFileExclusively(const std::string& host_path, std::string_view bytes) {
  return PlaceHostFile(host_path, bytes, /*replace=*/false);
}

int MakeDirectories(const FileSystem& fs, std::string_view dos_path) {
  if (!fs.HostPath(dos_path)) return dos::kInvalidDrive;
  const FileSystem::Parts parts = fs.Split(dos_path);
  std::string path = std::string(1, parts.drive) + ":";
  for (const std::string& name : parts.components) {
    path += "\\" + name;
    if (DirectoryExists(fs, path)) continue;
    int err = MakeDirectory(fs, path);
    if (err != dos::kOk && !DirectoryExists(fs, path)) return err;
  }
  return dos::kOk;
}

int DirectoryUsable(const FileSystem& fs, std::string_view dos_path, bool* exists) {
  if (exists != nullptr) *exists = false;
  if (!fs.HostPath(dos_path)) return dos::kInvalidDrive;
  const FileSystem::Parts parts = fs.Split(dos_path);
  const std::string root = std::string(1, parts.drive) + ":";
  std::string deepest = root + "\\";  // the deepest directory there is
  std::string path = root;
  bool all_there = true;
  for (const std::string& name : parts.components) {
    path += "\\" + name;
    if (DirectoryExists(fs, path)) {
      deepest = path;
      continue;
    }
    if (EntryExists(fs, path)) return dos::kAccessDenied;  // something else is in the way
    all_there = false;
    break;
  }
  // Names are made in the deepest directory there is (the missing ones
  // below it, or the boards' and files' in the directory itself).
  const std::optional<std::string> host = fs.HostPath(deepest);
  if (!host || access(host->c_str(), W_OK | X_OK) != 0) return dos::kAccessDenied;
  if (exists != nullptr) *exists = all_there;
  return dos::kOk;
}

}  // namespace velk
