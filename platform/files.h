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
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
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
constexpr int kNoMoreFiles = 18;
constexpr int kReadError = 100;
constexpr int kWriteError = 101;
constexpr int kNotAssigned = 102;
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;
constexpr int kHeapOverflow = 203;
}  // namespace dos

/// The DOS error number for an errno value.  `fallback` is used for errno
/// values with no better match (100 for reads, 101 for writes, ...).
int DosErrorFromErrno(int err, int fallback);

// ---- drives and names -----------------------------------------------------

/// Environment values the drive mapping depends on (VELK_DRIVE_C ...),
/// given as a map so the mapping is a pure function.
using Environment = std::map<std::string, std::string>;

/// The process environment as a map (read in one place).
Environment ProcessEnvironment();

/// Drive and directory state: which drive is current and the current
/// directory of each drive (DOS form, "\" rooted, e.g. "\AFU\MAIL").
class FileSystem {
 public:
  /// Drives from the given environment; drive C is current, its current
  /// directory follows the process's working directory when that lies on
  /// drive C's host directory, otherwise "\".
  explicit FileSystem(Environment env);

  /// Host directory of drive letter d ('A'..'Z'), if the drive exists.
  std::optional<std::string> DriveRoot(char d) const;
  char CurrentDrive() const { return drive_; }
  /// Makes drive d current; false when it does not exist.
  bool SetCurrentDrive(char d);
  /// The current directory of the current drive as "C:\AFU\MAIL".
  std::string CurrentDirectory() const;
  /// Changes directory (DOS path, relative or absolute, may name a drive).
  /// Returns a DOS error number (0 = ok).
  int ChangeDirectory(std::string_view dos_path);
  /// Full DOS form of a path: "C:\AFU\MAIL\X.TXT" ("." and ".." folded).
  std::string ExpandName(std::string_view dos_path) const;

  /// The host path (UTF-8) a DOS path names.  Existing components are
  /// matched case-insensitively; missing ones are appended as formed.
  /// Gives std::nullopt (error 15 / 3) when the drive does not exist.
  std::optional<std::string> HostPath(std::string_view dos_path, int* error = nullptr) const;

 private:
  std::map<char, std::string> roots_;
  std::map<char, std::string> cwd_;  // per drive, "\"-rooted DOS form
  char drive_ = 'C';
};

/// CP437 name <-> host (UTF-8) name, lossless both ways: a host name that
/// is not valid UTF-8 or holds characters CP437 lacks still round-trips.
std::string HostNameFromCp437(std::string_view cp437);
std::string Cp437NameFromHost(std::string_view host);

/// DOS 8.3 wildcard match of a name (CP437) against a pattern with * and ?,
/// case-insensitive; name and extension are matched apart, a name without a
/// dot has an empty extension; a longer name's last dot separates.
bool WildcardMatch(std::string_view pattern, std::string_view name);

/// Reduces outside input (a board name, a callsign, a coded file name) to a
/// single safe file name: no separator, no drive, no "..", no control
/// character; at most max_length characters.  May give the empty text.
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
/// listed for a subdirectory when directories are asked for.  Returns the
/// DOS error (2 / 3 / 18 when nothing matches) through *error.
std::vector<DirEntry> FindFiles(const FileSystem& fs, std::string_view dos_pattern,
                                uint8_t attributes, int* error = nullptr);

/// Packed DOS date-time of a Unix time in local time (years before 1980
/// give 1980): bits 25-31 year-1980, 21-24 month, 16-20 day, 11-15 hour,
/// 5-10 minute, 0-4 seconds/2.
uint32_t PackDosTime(int64_t unix_time);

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

  enum class Mode { kRead, kReadWrite, kCreate };
  /// Opens (kRead / kReadWrite) or creates anew (kCreate, truncating).
  /// Returns a DOS error number (0 = ok).
  int Open(const FileSystem& fs, std::string_view dos_path, Mode mode);
  /// Opens a host path directly (for files outside the DOS name space).
  int OpenHost(const std::string& host_path, Mode mode);
  bool IsOpen() const { return fd_ >= 0; }
  /// Reads up to n bytes at the position; returns the count, -1 on error
  /// (error() then holds the DOS number).
  int64_t Read(void* buf, size_t n);
  /// Writes n bytes at the position; returns a DOS error number.
  int Write(const void* buf, size_t n);
  int Seek(int64_t pos);
  int64_t Position() const { return pos_; }
  int64_t Size() const;
  /// Packed DOS date-time of the open file.
  uint32_t DosTime() const;
  /// Closes; returns a DOS error number (a failed close is a write error).
  int Close();
  int error() const { return error_; }
  const std::string& host_path() const { return host_path_; }

 private:
  int fd_ = -1;
  int64_t pos_ = 0;
  int error_ = 0;
  std::string host_path_;
};

/// A text file open for output: buffered, lines end with CR LF.
class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  /// Creates anew (append=false) or opens for appending.  DOS error number.
  int Open(const FileSystem& fs, std::string_view dos_path, bool append = false);
  bool IsOpen() const { return fd_ >= 0; }
  void Write(std::string_view bytes);
  void WriteLn(std::string_view bytes = {});
  /// Writes count bytes in order with the text written so far; returns the
  /// number the system accepted.  Not open: records error 105 (or 103).
  size_t BlockWrite(const void* bytes, size_t count);
  /// Flushes and closes; returns the first DOS error met (0 = ok).
  int Close();
  /// First error met so far (0 = ok), like a DOS I/O result.
  int error() const { return error_; }

 private:
  void Flush();
  int fd_ = -1;
  int error_ = 0;
  std::string buf_;
};

// ---- whole-file and directory operations (DOS error number, 0 = ok) -------

int DeleteFile(const FileSystem& fs, std::string_view dos_path);
int MakeDirectory(const FileSystem& fs, std::string_view dos_path);
int RemoveDirectory(const FileSystem& fs, std::string_view dos_path);
/// Clears the read-only attribute (gives the owner write permission).
int ClearAttributes(const FileSystem& fs, std::string_view dos_path);
bool FileExists(const FileSystem& fs, std::string_view dos_path);
bool DirectoryExists(const FileSystem& fs, std::string_view dos_path);
/// Replaces target with the bytes given, atomically: a temp file in the same
/// directory is written, synced and renamed over the target.  On failure
/// the old target stays as it was.
int ReplaceFileAtomically(const FileSystem& fs, std::string_view dos_path, std::string_view bytes);

}  // namespace velk
