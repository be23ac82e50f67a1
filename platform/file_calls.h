// The system calls through which the file layer changes what is on disk:
// writes, syncs, renames and unlinks.  Every file VELK writes goes through
// these few functions, so a test can make the Nth call of one kind fail the
// way a failing disk or a full file system would (FileFault), and see that
// the code above keeps its input and reports the error.
//
// Each function behaves as the system call it is named after (result and
// errno), except while a FileFault stands for its kind: then calls of that
// kind are counted from 1, and the one numbered `nth` does nothing and
// fails with the fault's errno.  The count runs on after the failure, so
// one fault fails exactly one call.  While a fault stands, every changing
// call is also written down (its kind, the host path it changed, whether it
// failed), so a test can check the order in which things reached the disk.
//
// Kinds: kWrite for write and ftruncate; kFsync for fsync, fdatasync and
// syncfs; kRename for rename, renameat, renameat2 and link/linkat (each
// gives a file a name); kUnlink for unlink and unlinkat (rmdir included).

#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace velk {

enum class FileCall { kWrite, kFsync, kRename, kUnlink };

namespace host {

ssize_t Write(int fd, const void* bytes, size_t n);
int Ftruncate(int fd, off_t length);
int Fsync(int fd);
int Fdatasync(int fd);
int SyncFs(int fd);
int Rename(const char* from, const char* to);
int RenameAt(int from_dir, const char* from, int to_dir, const char* to, unsigned flags = 0);
int LinkAt(int from_dir, const char* from, int to_dir, const char* to, int flags = 0);
int Unlink(const char* path);
int UnlinkAt(int dir, const char* name, int flags = 0);

}  // namespace host

/// One changing call made while a FileFault stood.
struct FileCallRecord {
  FileCall call;
  std::string path;  // what it changed (host path; a rename's new name)
  std::string from;  // a rename's or link's old name
  bool failed;       // it gave an error (the fault's or the system's)
  bool faulted;      // it was the call the fault failed
  bool whole_file_system = false;  // syncfs: everything on path's file system
};

/// While it stands, the nth call of one kind fails with `error` (nth 0:
/// none fails, the calls are only counted), and every changing call of any
/// kind is written down in order.  One at a time; for tests.
class FileFault {
 public:
  FileFault(FileCall call, int nth, int error = EIO);
  ~FileFault();
  FileFault(const FileFault&) = delete;
  FileFault& operator=(const FileFault&) = delete;

  /// Calls of the kind made since the fault was set, the failed one
  /// included.
  int calls() const;
  /// True once the nth call has failed.
  bool fired() const { return calls() >= nth_ && nth_ > 0; }
  /// Every changing call since the fault was set, in order.
  const std::vector<FileCallRecord>& journal() const { return journal_; }

 private:
  int nth_;
  std::vector<FileCallRecord> journal_;
};

}  // namespace velk
