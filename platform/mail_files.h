// Files written for other programs, which may have them open meanwhile:
// mail folders (an mbox file appended to under the locks mail readers
// take, a Maildir message delivered through tmp/).  Files are reached from
// open directories (store_files.h): no link is followed at a file's own
// name, and only regular files are read or written.
//
// Locks of an appended mail file, taken in the order mutt and Python's
// mailbox take them: an fcntl write lock over the whole file, then the
// dot-lock "<file>.lock" (made with O_EXCL, holding the pid).  A lock held
// by another program is tried again until the wait runs out; a dot-lock is
// never broken, however old (the message names it, the user decides).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/store_files.h"

namespace velk {

/// This process's id (for names of temp files and dot-locks).
int64_t OwnProcessId();

/// Makes the directory and every missing parent (mode for the new ones).
/// DOS error number; 0 when it exists already.
int MakeHostDirectories(const std::string& host_path, unsigned mode = 0777);

/// Writes bytes into a new file tmp_name in tmp_dir (O_EXCL, mode 0600),
/// syncs it and renames it to final_name in final_dir, then syncs
/// final_dir: the file appears there whole or not at all.  A failure
/// removes the temp file.  DOS error number.
int DeliverFile(const Directory& tmp_dir, const std::string& tmp_name, const Directory& final_dir,
                const std::string& final_name, std::string_view bytes);

/// A mail file open for appending under both locks.
class LockedMailFile {
 public:
  LockedMailFile() = default;
  /// Abandons what was appended unless Commit ran.
  ~LockedMailFile();
  LockedMailFile(const LockedMailFile&) = delete;
  LockedMailFile& operator=(const LockedMailFile&) = delete;

  /// Opens host_name in dir (made with mode 0600 when missing) and takes
  /// both locks, trying for up to wait_ms while another program holds one.
  /// DOS error number: dos::kLockViolation when a lock stayed taken;
  /// failed_at() names the path concerned (the file or its dot-lock).
  int Open(const Directory& dir, const std::string& host_name, int wait_ms);
  /// The whole file as it is now.  DOS error number.
  int ReadAll(std::string& out);
  /// Appends at the end.  DOS error number; after a failure nothing more
  /// is written and Commit cuts back.
  int Append(std::string_view bytes);
  /// Syncs and gives both locks back.  After a failed Append (or when the
  /// sync fails) the file is cut back to its size at Open first, so no
  /// half mail stays behind; gives the first error met.
  int Commit();
  /// Cuts the file back to its size at Open and gives the locks back.
  void Abandon();

  bool IsOpen() const { return file_.IsOpen(); }
  /// The host path a failed Open concerns: the file, or its dot-lock.
  const std::string& failed_at() const { return failed_at_; }

 private:
  void Release();

  const Directory* dir_ = nullptr;
  RegularFile file_;
  std::string dot_lock_;  // host name in dir_
  bool have_dot_lock_ = false;
  int64_t start_size_ = 0;
  int error_ = 0;
  std::string failed_at_;
};

}  // namespace velk
