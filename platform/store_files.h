// Files in VELK's own directories, reached from an open directory and never
// through a symbolic link.
//
// Words used here.  A configured directory (GENPATH, INDEXPATH) is opened
// by its host path, and links on that path are followed: the user chose
// them (GENPATH on another disk).  Everything below it is reached relative
// to the directory's descriptor (openat, mkdirat, renameat2, unlinkat) with
// O_NOFOLLOW, so a link planted as a board directory, an index file or a
// message file is never followed, and a host path of any length works as
// long as each name fits.  Only a regular file is read or written: what
// stands at a name instead (a link, a directory, a device, a FIFO) is
// refused with DOS error 5 and told as an EntryKind, so the caller can name
// it.  Nothing is opened before its kind is known, so a device is never
// opened at all.
//
// New files are made with O_EXCL.  A name is claimed without replacing
// anything (RenameNoReplace: renameat2 with RENAME_NOREPLACE, or link and
// unlink where the file system lacks it).  Locks are flock locks on an open
// RegularFile: they belong to that open file, so two RegularFiles of one
// process exclude each other too.
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"  // EntryKind

namespace velk {

/// An open directory.
class Directory {
 public:
  Directory() = default;
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  Directory(Directory&& o) noexcept;
  Directory& operator=(Directory&& o) noexcept;

  /// Opens the directory at a host path, following links on the way.  DOS
  /// error: 3 missing or not a directory (also a path too long for the
  /// host), 5 not readable.
  int Open(const std::string& host_path);
  /// Opens the subdirectory host_name of parent without following a link.
  /// 3 when nothing is there; 5 when something else is (*found tells what:
  /// a link, a file, a device ...); 4 when the process has no descriptor
  /// left.
  int OpenBelow(const Directory& parent, const std::string& host_name, EntryKind* found = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close();
  /// The host path it was opened as.
  const std::string& host_path() const { return host_path_; }
  /// The host path of an entry.
  std::string PathOf(std::string_view host_name) const;

  /// The host name here of a CP437 name: the exact form when an entry has
  /// it, otherwise the first entry (in byte order) that equals it without
  /// regard to case; nullopt when there is none.
  std::optional<std::string> Find(std::string_view cp437_name) const;
  /// Find, or the name as formed (HostNameFromCp437) when nothing has it.
  std::string Match(std::string_view cp437_name) const;
  /// What stands at host_name.
  EntryKind Kind(const std::string& host_name) const;
  /// The host names of the entries, "." and ".." left out, in byte order.
  std::vector<std::string> Names() const;

  /// mkdirat; 5 when the name exists (whatever stands there).
  int MakeDirectory(const std::string& host_name) const;
  /// Removes an empty subdirectory (5 when not empty).
  int RemoveDirectory(const std::string& host_name) const;
  /// Removes a name that is not a directory (a link goes, not what it
  /// points to); 2 when missing.
  int Unlink(const std::string& host_name) const;
  /// Gives entry `from` the name `to` unless something has that name:
  /// 0, or 5 with *taken set when the name is taken.
  int RenameNoReplace(const std::string& from, const std::string& to, bool* taken) const;
  /// Renames over whatever has the name `to` (an atomic replacement).
  int Rename(const std::string& from, const std::string& to) const;
  /// Makes the directory's entries durable (fsync).
  int Sync() const;
  /// syncfs: everything written on the directory's file system reaches
  /// the disk (one sync for many files).
  int SyncFileSystem() const;
  /// The device of the file system the directory lies on (0 when not open).
  uint64_t Device() const;
  /// Makes a new regular file host_name for writing by one system call
  /// (O_EXCL: nothing that stands at the name, a link neither, is ever
  /// opened) and gives its descriptor in *fd, which the caller closes.  80
  /// (file exists) when anything has the name; 2 or 3 when the directory
  /// is gone.
  int CreateFile(const std::string& host_name, int* fd, unsigned perms = 0666) const;

  /// Whether a host path fits the host's limits (the whole path and each
  /// name in it); one that does not cannot be opened by path.
  static bool HostCanHold(std::string_view host_path);

 private:
  int fd_ = -1;
  std::string host_path_;
};

/// Writes all n bytes to an open descriptor (again after an interrupted
/// or short write); DOS error number.
int WriteAll(int fd, const void* bytes, size_t n);

/// Which file an open file is (device and inode): two opens of one file
/// are equal, a file replaced under the same name is not.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// A regular file opened below a Directory.
class RegularFile {
 public:
  enum class Mode {
    kRead,            // existing, for reading
    kReadWrite,       // existing, for reading and writing at the position
    kAppend,          // existing, reading anywhere, every write at the end
    kNew,             // made anew (O_EXCL): 5 when the name exists
    kAppendOrNew,     // kAppend, made anew (O_EXCL) when missing
    kReadWriteOrNew,  // kReadWrite, made anew (O_EXCL) when missing
  };

  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  RegularFile(RegularFile&& o) noexcept;
  RegularFile& operator=(RegularFile&& o) noexcept;

  /// Opens host_name in dir.  DOS error: 2 missing, 5 when something
  /// other than a regular file stands there (refused() tells what) or the
  /// name is taken for kNew.  perms: permissions of a new file (before the
  /// umask).
  int Open(const Directory& dir, const std::string& host_name, Mode mode, unsigned perms = 0666);
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  /// What stood at the name when Open refused it (kNone otherwise).
  EntryKind refused() const { return refused_; }

  /// Size in bytes (-1 when not open).
  int64_t Size() const;
  /// Device and inode (zeros when not open).
  FileIdentity Identity() const;
  /// Packed DOS date-time of the file's modification.
  uint32_t DosTime() const;
  /// The file's modification time (Unix seconds; 0 when not open).
  int64_t ModifiedAt() const;
  /// Reads up to n bytes at pos: the count (fewer only at the end), or
  /// minus a DOS error number.
  int64_t ReadAt(int64_t pos, void* buf, size_t n) const;
  /// Writes all n bytes (at the end for the append modes, else at the
  /// position); DOS error number.
  int Write(const void* buf, size_t n);
  /// Cuts the file to size bytes.
  int Truncate(int64_t size);
  /// fsync.
  int Sync();
  /// syncfs: everything written on the file's file system reaches the
  /// disk (one sync for many files).
  int SyncFileSystem();
  /// Waits for the exclusive lock.
  int Lock();
  /// Takes the exclusive lock when nobody holds it.
  bool TryLock();
  /// A second descriptor of the same open file (sharing its lock), for a
  /// writer that closes its own; -1 on failure.
  int Duplicate() const;
  /// Closes (releasing the lock); DOS error number.
  int Close();

 private:
  int fd_ = -1;
  EntryKind refused_ = EntryKind::kNone;
};

/// Reads the regular file host_name in dir whole (at most max_bytes) into
/// out, reusing out's storage; *mtime gets its modification time (Unix).
/// As RegularFile, it looks before it opens and follows no link: a link,
/// directory, device or FIFO at the name is refused with 5 (*found tells
/// what).  For reading many small files (a search of every board): four
/// system calls a file.  DOS error number: 2 when nothing is there.
int ReadWholeFile(const Directory& dir, const std::string& host_name, std::string& out,
                  int64_t* mtime = nullptr, size_t max_bytes = SIZE_MAX, EntryKind* found = nullptr);

/// A new file written under a hidden temp name beside the name it is meant
/// for ("." + name + ".velk-tmp"), and put at a name only once it is whole
/// and synced.  Open removes a temp file of that name left by a run cut
/// short and makes the temp file anew (O_EXCL); the temp file is removed
/// when the PendingFile goes before it was placed (a failure, a run-time
/// error unwinding).  The directory must outlive it.
///
/// A temp file that lives long (filled while a run goes on) is opened
/// held: it is locked while it lives, and a temp file of its name that
/// another PendingFile holds (in this process or another) is left alone.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  /// Makes the temp file for host_name in dir.  Held: locked, and 5 when
  /// another holds a temp file of that name.  DOS error number.
  int Open(const Directory& dir, const std::string& host_name, bool held = false);
  bool IsOpen() const { return dir_ != nullptr; }
  /// The temp file (for its permissions, say); closed once placing began.
  RegularFile& file() { return out_; }
  /// Appends n bytes; DOS error number.
  int Write(const void* bytes, size_t n) { return out_.Write(bytes, n); }
  /// Syncs and closes the temp file (once), then gives it host_name:
  /// over what is there (replace; a directory is never replaced), or only
  /// where nothing is (otherwise 5 with *taken set; the temp file stays
  /// for another name).  Then the directory is synced.  DOS error number.
  int Place(const std::string& host_name, bool replace, bool* taken = nullptr);
  /// Removes the temp file now (nothing when it was placed).
  void Discard();

 private:
  const Directory* dir_ = nullptr;
  std::string temp_;
  RegularFile out_;
  bool synced_ = false;
};

/// Replaces the file host_name in dir with the bytes given: a stale temp
/// file ("." + name + ".velk-tmp") is removed, a new one is written with
/// O_EXCL, synced and renamed over the name, and the directory synced.  An
/// existing file's permissions are kept.  A directory at the name is
/// refused (5).  On failure the temp file is removed and the old file
/// stays as it was.  DOS error number.
int ReplaceFileAt(const Directory& dir, const std::string& host_name, std::string_view bytes);
/// Writes a new file host_name in dir the same way, but never over
/// anything already there (the temp file takes the name only when it is
/// free): an existing name, whatever stands there, gives 5 and is left
/// alone.
int CreateFileAt(const Directory& dir, const std::string& host_name, std::string_view bytes);

}  // namespace velk
