// Files written for other programs, which may have them open meanwhile:
// mail folders (an mbox file appended to under the locks mail readers
// take, a Maildir message delivered through tmp/), and reading many files
// of one directory quickly.  All paths here are host paths.
//
// Locks of an appended mail file, taken in the order mutt and Python's
// mailbox take them: an fcntl write lock over the whole file, then the
// dot-lock "<file>.lock" (made with O_EXCL, holding the pid).  A lock held
// by another program is tried again until the wait runs out; a dot-lock is
// never broken, however old (the message names it, the user decides).
//
// No symbolic link is followed at the last component of any path opened
// here, and only regular files are read or appended to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace velk {

/// This process's id (for names of temp files and dot-locks).
int64_t OwnProcessId();

/// Makes the directory and every missing parent (mode for the new ones).
/// DOS error number; 0 when it exists already.
int MakeHostDirectories(const std::string& host_path, unsigned mode = 0777);

/// The names in a host directory ("." and ".." left out), in the order the
/// system gives them.  DOS error number.
int ListHostNames(const std::string& host_dir, std::vector<std::string>& names);

/// Reads at most max_bytes from the start of the regular file at host_path
/// (no link followed).  DOS error number.
int ReadHostFileStart(const std::string& host_path, size_t max_bytes, std::string& out);

/// Writes bytes into a new file tmp_path (O_EXCL, mode 0600), syncs it and
/// renames it to final_path, then syncs final_path's directory: the file
/// appears there whole or not at all.  A failure removes tmp_path.  DOS
/// error number.
int DeliverHostFile(const std::string& tmp_path, const std::string& final_path, std::string_view bytes);

/// A mail file open for appending under both locks.
class LockedMailFile {
 public:
  LockedMailFile() = default;
  /// Abandons what was appended unless Commit ran.
  ~LockedMailFile();
  LockedMailFile(const LockedMailFile&) = delete;
  LockedMailFile& operator=(const LockedMailFile&) = delete;

  /// Opens host_path (created with mode 0600 when missing) and takes both
  /// locks, trying for up to wait_ms while another program holds one.
  /// DOS error number: dos::kLockViolation when a lock stayed taken;
  /// failed_at() names the path concerned (the dot-lock or the file).
  int Open(const std::string& host_path, int wait_ms);
  /// The whole file as it is now.  DOS error number.
  int ReadAll(std::string& out);
  /// Appends at the end.  DOS error number; after a failure nothing more
  /// is written and Commit truncates back.
  int Append(std::string_view bytes);
  /// Syncs and gives both locks back.  After a failed Append (or when the
  /// sync fails) the file is cut back to its size at Open first, so no
  /// half mail stays behind; gives the first error met.
  int Commit();
  /// Cuts the file back to its size at Open and gives the locks back.
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }
  /// The host path a failed Open concerns: the file, or its dot-lock.
  const std::string& failed_at() const { return failed_at_; }

 private:
  void Release();

  int fd_ = -1;
  std::string path_;
  std::string dot_lock_;
  bool have_dot_lock_ = false;
  int64_t start_size_ = 0;
  int error_ = 0;
  std::string failed_at_;
};

/// A directory opened once, its files read by name relative to it: for
/// reading many files of one directory without resolving the path of each.
class DirectoryReader {
 public:
  DirectoryReader() = default;
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  /// Opens the directory (a link at its last component is not followed).
  /// DOS error number.
  int Open(const std::string& host_dir);
  bool IsOpen() const { return fd_ >= 0; }
  /// Reads the whole regular file `name` (a host name in the directory, no
  /// link followed) into out, reusing out's storage; *mtime gets its
  /// modification time (Unix).  DOS error number: 2 missing, 5 not a
  /// regular file.
  int ReadFile(const std::string& name, std::string& out, int64_t* mtime = nullptr) const;
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace velk
