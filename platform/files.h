// Files, directories and names as a DOS program sees them, on Linux.
//
// Paths inside VELK are DOS-style CP437 texts: "C:\AFU\MAIL\", "\X\Y",
// "sub/name.txt".  A drive letter names a host directory ($VELK_DRIVE_C,
// default "/"; other drives only while $VELK_DRIVE_<X> is set); both "\" and
// "/" separate components; every component is matched against what exists
// without regard to case (an exact match wins); new names are created as
// formed, stored on disk as UTF-8.
//
// Every failure carries a DOS error number (2 file not found, 3 path not
// found, 5 access denied, 100 read error, 101 write error, ...), mapped from
// errno in one place (DosErrorFromErrno).
//
// Host names and CP437 names.  A CP437 name is stored on disk as UTF-8,
// each character as the Unicode character the screen shows for it (so 0x84
// is stored as "\u00e4" and 0x01 as the smiley).  A host name that is not
// valid UTF-8, or holds a control character or a character CP437 lacks, is
// shown inside VELK with each byte of such a character as "%HH" (two
// upper-case hex digits): "caf\xe9" (Latin-1) lists as "caf%E9", "\u20ac"
// as "%E2%82%AC".  Only bytes 01-1F, 25 ("%"), 7F and 80-FF are ever
// written or read this way, so "%2F" or "%2E" never turn into "/" or ".".
// A "%" of a host name is itself written "%25" when two such hex digits
// follow it, and as it is otherwise.  Every host name comes back byte for
// byte; every CP437 name comes back unchanged unless it holds such a "%HH"
// sequence itself (then the listing shows the sequence's plain form: "%C3%A4"
// lists as "\x84").
#pragma once

#include <cstdint>
#include <functional>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// ---- errors ---------------------------------------------------------------

namespace dos {
constexpr int kOk = 0;
constexpr int kInvalidFunction = 1;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidDrive = 15;
constexpr int kCurrentDirectory = 16;
constexpr int kNotSameDevice = 17;
constexpr int kNoMoreFiles = 18;
constexpr int kLockViolation = 33;
constexpr int kFileExists = 80;
constexpr int kReadError = 100;
constexpr int kWriteError = 101;
constexpr int kNotAssigned = 102;
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;
constexpr int kWriteProtected = 150;
constexpr int kHeapOverflow = 203;
}  // namespace dos

/// The DOS error number for an errno value.  `fallback` is used for errno
/// values with no better match (100 for reads, 101 for writes, ...; a
/// fallback of 0 counts as 5).  ENOENT is 2 (file not found) when the
/// directory of `host_path` exists or no path is given, 3 (path not found)
/// when it does not.  EACCES, EPERM, EISDIR, EEXIST, ENOTEMPTY 5; ENOTDIR,
/// ENAMETOOLONG, ELOOP 3; EMFILE, ENFILE 4; EBADF 6; EROFS 150; EXDEV 17;
/// ENOSPC, EDQUOT, EFBIG 101; everything else (EIO included) the fallback.
int DosErrorFromErrno(int err, int fallback, std::string_view host_path = {});

// ---- drives and names -----------------------------------------------------

/// Environment values the drive mapping depends on (VELK_DRIVE_C ...),
/// given as a map so the mapping is a pure function.
using Environment = std::map<std::string, std::string>;

/// The process environment as a map (read in one place).
Environment ProcessEnvironment();

/// Drive and directory state: which drive is current and the current
/// directory of each drive (DOS form, "\" rooted, e.g. "\AFU\MAIL").
///
/// Drive C is $VELK_DRIVE_C (default "/"), drive X (A..Z) exists while
/// $VELK_DRIVE_X is set and not empty; a relative drive directory is taken
/// from the working directory.  ".." never leaves a drive's root.  The
/// current directories are VELK's own: the process's working directory is
/// not changed.
class FileSystem {
 public:
  /// Drives from the given environment; drive C is current, its current
  /// directory follows the process's working directory when that lies on
  /// drive C's host directory, otherwise "\".
  explicit FileSystem(Environment env);
  /// The same with the working directory given (host path), for tests.
  FileSystem(Environment env, const std::string& host_cwd);

  /// Host directory of drive letter d ('A'..'Z'), if the drive exists.
  std::optional<std::string> DriveRoot(char d) const;
  char CurrentDrive() const { return drive_; }
  /// Makes drive d current; false when it does not exist.
  bool SetCurrentDrive(char d);
  /// The current directory of the current drive as "C:\AFU\MAIL".
  std::string CurrentDirectory() const;
  /// Changes directory (DOS path, relative or absolute, may name a drive).
  /// A path with a drive also makes that drive current ("D:" alone just
  /// changes the drive).  The directory is kept with the names as they are
  /// on disk.  Returns a DOS error number (0 = ok; 15 no such drive, 3 no
  /// such directory).
  int ChangeDirectory(std::string_view dos_path);
  /// Full DOS form of a path: "C:\AFU\MAIL\X.TXT" ("." and ".." folded,
  /// "/" written as "\", a trailing separator kept, case kept).
  std::string ExpandName(std::string_view dos_path) const;

  /// The host path (UTF-8) a DOS path names.  Existing components are
  /// matched case-insensitively (the exact name first; among several
  /// case-folded matches the one first in byte order); missing ones are
  /// appended as formed.  No trailing "/" except for the host root.
  /// Gives std::nullopt (error 15) when the drive does not exist.
  std::optional<std::string> HostPath(std::string_view dos_path, int* error = nullptr) const;

  /// The DOS path ("C:\X\Y") of a host path below one of the drives'
  /// directories (the drive with the longest matching directory), or
  /// std::nullopt when it lies on none.
  std::optional<std::string> DosPathFromHost(std::string_view host_path) const;

  /// A DOS path taken apart: its drive (the current one when it names
  /// none) and its components from the drive's root, "." and ".." folded.
  struct Parts {
    char drive = 'C';
    std::vector<std::string> components;  // CP437
    bool trailing_separator = false;
  };
  Parts Split(std::string_view dos_path) const;

 private:
  std::map<char, std::string> roots_;
  std::map<char, std::string> cwd_;  // per drive, "\"-rooted DOS form
  char drive_ = 'C';
};

/// CP437 name <-> host (UTF-8) name by the rule at the top of this file:
/// a host name that is not valid UTF-8 or holds characters CP437 lacks
/// still round-trips.  Single names: a "/" of the CP437 name becomes the
/// text "%2F", a NUL the text "%00".
std::string HostNameFromCp437(std::string_view cp437);
std::string Cp437NameFromHost(std::string_view host);
/// A host path in CP437, each "/"-separated name converted (for showing
/// host paths such as the program's own).
std::string Cp437PathFromHost(std::string_view host_path);

/// A host path with every existing component matched without regard to
/// case as HostPath does (the exact name first), the rest kept as given;
/// a relative path stays relative (to the working directory).  For host
/// paths that went through upper-casing ("/USR/BIN/NANO").
std::string MatchHostPathNoCase(std::string_view host_path);

/// A CP437 character folded for comparing names without regard to case:
/// a-z to A-Z, and the lower-case letters with a CP437 capital to it
/// (\x84 to \x8E, \x94 to \x99, \x81 to \x9A, \x82 to \x90, \x86 to \x8F,
/// \x91 to \x92, \x87 to \x80, \xA4 to \xA5).
char FoldNameChar(char c);
/// Two CP437 names equal without regard to case (FoldNameChar).
bool NamesEqualNoCase(std::string_view a, std::string_view b);

/// DOS 8.3 wildcard match of a name (CP437) against a pattern with * and ?,
/// case-insensitive (FoldNameChar); name and extension are matched apart,
/// a name or pattern without a dot has an empty extension; the last dot
/// separates.  "*" matches the rest of its part (what follows it in that
/// part is ignored); "?" matches one character or the end of the part.
/// So "*" matches only names without extension, "*.*" every name, "A?"
/// matches "A" and "AB".  "." and ".." have no extension.
bool WildcardMatch(std::string_view pattern, std::string_view name);
/// True when the text holds * or ?.
bool HasWildcards(std::string_view text);

/// Reduces outside input (a board name, a callsign, a coded file name) to a
/// single safe file name: separators ("\", "/"), the drive colon, control
/// characters (0-31, 127) and the wildcards * and ? are dropped, then
/// leading dots and blanks (no hidden file, no "." or ".."), then the text
/// is cut to max_length characters and trailing dots and blanks go.  May
/// give the empty text.
std::string SafeFileName(std::string_view name, size_t max_length = 255);

// ---- directory listing ----------------------------------------------------

namespace attr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolume = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
constexpr uint8_t kAnyFile = 0x3F;
}  // namespace attr

struct DirEntry {
  std::string name;   // CP437
  uint8_t attr = 0;
  int64_t size = 0;
  uint32_t time = 0;  // packed DOS date-time (local time)
};

/// Find-first/next over "dir\pattern": every entry whose name matches the
/// wildcard pattern and whose attributes pass the DOS filter (normal files
/// always; hidden, system, directory only when asked).  "." and ".." are
/// listed first for a subdirectory when directories are asked for; the
/// other entries follow in byte order of their CP437 names.
///
/// Attributes: a directory has kDirectory, a regular file kArchive; a name
/// beginning with "." (not "." or "..") is kHidden; an entry without write
/// permission is kReadOnly; anything that is neither file nor directory
/// (a pipe, a socket, a device) is kSystem, so ordinary searches never
/// open one.  Sizes of directories are 0.
///
/// *error: 0 with matches; 3 when the directory does not exist (15 for a
/// missing drive, 5 when it cannot be read); 18 when nothing matches (2
/// when the pattern has no wildcards).
std::vector<DirEntry> FindFiles(const FileSystem& fs, std::string_view dos_pattern,
                                uint8_t attributes, int* error = nullptr);

/// Packed DOS date-time of a Unix time in local time (years before 1980
/// give 1980-01-01 00:00:00, after 2107 2107-12-31 23:59:58): bits 25-31
/// year-1980, 21-24 month, 16-20 day, 11-15 hour, 5-10 minute, 0-4
/// seconds/2.
uint32_t PackDosTime(int64_t unix_time);

/// The date-time fields of a packed DOS date-time.
struct DosDateTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
/// Packs the fields (clamped to 1980..2107 as PackDosTime does).
uint32_t PackDosDateTime(const DosDateTime& t);
DosDateTime UnpackDosTime(uint32_t packed);

// ---- files ----------------------------------------------------------------

/// A byte file (record size 1) with a position.
class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ByteFile(ByteFile&&) noexcept;
  ByteFile& operator=(ByteFile&&) noexcept;

  /// kRead: existing file, reading only (writes give 5).  kReadWrite:
  /// existing file.  kCreate: created or truncated, reading and writing.
  enum class Mode { kRead, kReadWrite, kCreate };
  /// Opens (kRead / kReadWrite) or creates anew (kCreate, truncating).
  /// Returns a DOS error number (0 = ok): 2 / 3 missing, 5 for a directory,
  /// a pipe or a socket, 15 for a missing drive.  An open file is closed
  /// first.
  int Open(const FileSystem& fs, std::string_view dos_path, Mode mode);
  /// Opens a host path directly (for files outside the DOS name space).
  int OpenHost(const std::string& host_path, Mode mode);
  bool IsOpen() const { return fd_ >= 0; }
  /// Reads up to n bytes at the position; returns the count (fewer only at
  /// the end of the file), -1 on error (error() then holds the DOS number;
  /// 103 when not open).
  int64_t Read(void* buf, size_t n);
  /// Writes n bytes at the position; returns a DOS error number (103 not
  /// open, 5 opened for reading, 101 disk full).
  int Write(const void* buf, size_t n);
  /// Moves the position (beyond the end is allowed); DOS error number.
  int Seek(int64_t pos);
  int64_t Position() const { return pos_; }
  /// Size in bytes, -1 when not open.
  int64_t Size() const;
  /// Packed DOS date-time of the open file.
  uint32_t DosTime() const;
  /// Brings what was written to the disk (fsync); DOS error number (101
  /// when the disk fails).
  int Sync();
  /// Closes; returns a DOS error number (a failed close is a write error).
  int Close();
  int error() const { return error_; }
  const std::string& host_path() const { return host_path_; }

 private:
  int OpenFd(const std::string& host_path, Mode mode);
  int fd_ = -1;
  int64_t pos_ = 0;
  int error_ = 0;
  bool read_only_ = false;
  std::string host_path_;
};

/// What a writer keeps of its text (TextWriter::TakeDescriptor's kept
/// mode): the whole text while it stays within the writer's limit, and the
/// number of bytes written in all.
struct WrittenText {
  std::string bytes;  // the whole text while `whole`
  int64_t size = 0;   // bytes given to the writer
  bool whole = true;  // false once the text outgrew the limit (bytes then empty)
};

/// A text file open for output: buffered, lines end with CR LF.  Errors
/// are recorded like a DOS I/O result: the first one stays in error()
/// until TakeError() reads and clears it.  Writing while not open records
/// 103 ("file not open"; 1 for BlockWrite) and writes nothing.
class TextWriter {
 public:
  static constexpr size_t kBufferSize = 4096;

  TextWriter() = default;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  TextWriter(TextWriter&&) noexcept;
  TextWriter& operator=(TextWriter&&) noexcept;

  /// Creates anew (append=false) or opens an existing file for appending
  /// (2 when it does not exist).  DOS error number, also recorded.
  int Open(const FileSystem& fs, std::string_view dos_path, bool append = false);
  /// Opens the writer on nothing (the null device): it is open, takes
  /// every write and keeps none.  For dry runs.
  int OpenDiscarding();
  /// The same for a host path (mode: permissions of a new file).
  int OpenHost(const std::string& host_path, bool append = false, unsigned mode = 0666);
  /// How OpenOwn treats the name.
  enum class Own {
    kNew,        // created; 80 (file exists) when anything is at the name
    kAppend,     // an existing file, appended to
    kOverwrite,  // an existing file, emptied first
  };
  /// Opens a file of VELK's own (host path) for writing without ever
  /// following a symbolic link at its name, and writes only a regular file:
  /// a link, a directory, a pipe or a device at the name gives 5 and is
  /// left as it is; a missing file (kAppend, kOverwrite) gives 2.
  int OpenOwn(const std::string& host_path, Own how, unsigned mode = 0666);
  /// Writes to an open descriptor from now on (owned: closed by Close).
  void TakeDescriptor(int fd);
  /// The same, keeping the text in *kept as well: up to `limit` bytes of
  /// it wait there and reach the file with one write at Close (or Sync);
  /// a longer text is written out as it comes and is no longer kept
  /// (kept->whole false).  kept->size counts every byte given.
  void TakeDescriptor(int fd, std::shared_ptr<WrittenText> kept, size_t limit);
  /// Holds the text in *kept with no file open yet: up to `limit` bytes
  /// wait there for the owner to write them where it likes, and Close
  /// makes no system call (kept->whole tells the text is all there).  A
  /// longer text needs its file after all: `open` is called once for a
  /// descriptor (or minus a DOS error number, recorded), and from then on
  /// it is TakeDescriptor's kept mode.
  void Hold(std::shared_ptr<WrittenText> kept, size_t limit, std::function<int()> open);
  bool IsOpen() const { return fd_ >= 0 || open_ != nullptr; }
  void Write(std::string_view bytes);
  void WriteLn(std::string_view bytes = {});
  /// Writes count bytes in order with the text written so far; returns the
  /// number the system accepted.  Not open: records error 1, gives 0.
  size_t BlockWrite(const void* bytes, size_t count);
  /// Flushes and brings the file's contents to the disk (fsync); returns
  /// the first DOS error met, as Close does.
  int Sync();
  /// Flushes and closes; returns the first DOS error met (0 = ok; 103 when
  /// it was not open).
  int Close();
  /// First error met so far (0 = ok), like a DOS I/O result.
  int error() const { return error_; }
  /// The first error met, cleared (like reading IOResult).
  int TakeError() {
    int e = error_;
    error_ = 0;
    return e;
  }

 private:
  void Flush();
  void Record(int err) {
    if (error_ == 0) error_ = err;
  }
  // Writes all bytes to the file; returns how many it took.
  size_t WriteOut(const char* p, size_t n);
  // Appends to the kept text, or hands the text over to the buffer once
  // it outgrows the limit.
  void Keep(std::string_view bytes);
  // Keeps what is written from now on in kept (up to limit bytes).
  void StartKeeping(std::shared_ptr<WrittenText> kept, size_t limit);
  int fd_ = -1;
  int error_ = 0;
  std::string buf_;
  std::shared_ptr<WrittenText> kept_;  // kept mode
  size_t kept_limit_ = 0;
  size_t kept_flushed_ = 0;  // bytes of kept_->bytes written already
  std::function<int()> open_;  // held with no file yet: makes it
};

// ---- whole-file and directory operations (DOS error number, 0 = ok) -------

/// Deletes a file (2 / 3 when missing, 5 for a directory).
int DeleteFile(const FileSystem& fs, std::string_view dos_path);
/// Makes one directory (5 when the name exists, 3 when the parent is
/// missing).
int MakeDirectory(const FileSystem& fs, std::string_view dos_path);
/// Removes an empty directory (3 missing, 5 not empty or a file, 16 the
/// current directory of its drive).
int RemoveDirectory(const FileSystem& fs, std::string_view dos_path);
/// Clears the read-only attribute (gives the owner write permission).
int ClearAttributes(const FileSystem& fs, std::string_view dos_path);
/// True for an existing entry that is not a directory.
bool FileExists(const FileSystem& fs, std::string_view dos_path);
bool DirectoryExists(const FileSystem& fs, std::string_view dos_path);
/// Anything is at the name: a file, a directory, a pipe, or a symbolic link
/// (also one that points nowhere; the link itself is looked at).
bool EntryExists(const FileSystem& fs, std::string_view dos_path);
/// What is at a name, the entry itself looked at (a link is not followed).
enum class EntryKind { kNone, kFile, kDirectory, kLink, kOther };
EntryKind KindOfEntry(const FileSystem& fs, std::string_view dos_path);
/// Replaces target with the bytes given, atomically: a stale temp file is
/// removed, a new one (".<name>.velk-tmp", hidden) in the same directory is
/// written, synced and renamed over the target, and the directory synced.
/// An existing target's permissions are kept.  On failure the temp file
/// is removed and the old target stays as it was.
int ReplaceFileAtomically(const FileSystem& fs, std::string_view dos_path, std::string_view bytes);
/// The same for a host path.
int ReplaceHostFileAtomically(const std::string& host_path, std::string_view bytes);
/// Writes a new file at host_path the same way (temp file, sync, then a
/// hard link in its place), but never over anything already there: an
/// existing name gives 5 and is left alone.
int CreateHostFileExclusively(const std::string& host_path, std::string_view bytes);
/// Makes a directory and every missing one above it, each created with its
/// name as written (existing ones are matched as HostPath matches).  0 when
/// the directory exists afterwards; otherwise the first failure (15 for a
/// missing drive, 5 where a file is in the way, ...).
int MakeDirectories(const FileSystem& fs, std::string_view dos_path);
/// Whether MakeDirectories could make the directory and names could be
/// made in it, judged without making anything: 0 when the deepest
/// directory of the path that exists (the directory itself when it is
/// there) lets this process make names in it; 15 for a missing drive, 5
/// where a file is in the way or that directory does not let it.
/// *exists tells whether the directory is there.
int DirectoryUsable(const FileSystem& fs, std::string_view dos_path, bool* exists = nullptr);

// ---- durability -------------------------------------------------------------

/// The directory part of a host path ("." for a bare name, "/" for the root).
std::string HostDirectoryOf(const std::string& host_path);
/// The last name of a host path (the whole path when it has no slash).
std::string HostNameOf(const std::string& host_path);
/// fsync of a directory: the names made, renamed or removed in it reach the
/// disk.  DOS error number (101 when the disk fails).
int SyncDirectory(const std::string& host_dir);
/// fsync of a file by its host path (a symbolic link is not followed).
int SyncHostFile(const std::string& host_path);

/// The files and directories whose contents must be on disk before an input
/// they were made from may be deleted: gathered while working, synced in one
/// go (one fsync per file, then one per directory).
class SyncList {
 public:
  /// A file written to (host path).
  void AddFile(const std::string& host_path);
  /// A directory in which a name was made, renamed or removed.
  void AddDirectory(const std::string& host_dir);
  /// A file made anew: the file and its directory.
  void AddNewFile(const std::string& host_path);
  /// Syncs every file, then every directory, and forgets each one synced.
  /// Gives the DOS error of the first failure (0 = ok); what failed and what
  /// was not reached stay listed.
  int SyncAll();
  bool empty() const { return files_.empty() && dirs_.empty(); }

 private:
  std::set<std::string> files_;
  std::set<std::string> dirs_;
};

}  // namespace velk
