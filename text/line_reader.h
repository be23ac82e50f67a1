// Line reader and block writer.
//
// Captures, monitor logs, stored messages and the configuration file are
// byte files read line by line.  A line ends at CR LF, at a lone LF or at a
// lone CR, mixed in one file as they come (a text saved on DOS, on Linux or
// by a terminal that sends CR alone reads the same); a Ctrl-Z is an
// ordinary character of the line; the last line needs no end.  A line is
// judged on the (at most) 260 bytes from its start: the bytes before the
// first line end among them form the line when there are at most 255 of
// them, and the position moves past the line end; otherwise the line is the
// first 255 bytes and the position moves by 255, so the rest of an
// over-long line comes back as a line of its own.  At the end of the file
// the line is empty and the position does not move.  Bytes are taken as
// they are (no code conversion, no tab expansion).
//
// LineReader serves these lines from a large buffer (one read per 64 KiB,
// not one per line) and allocates nothing per line; its position may be
// moved between lines with Seek.  A read failure ends the program with a
// run-time error carrying the DOS error number (100 when none is known).
//
// TextBlockWrite writes a block longer than a PString into a text file
// open for output, in order with what was written to it before and after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "platform/pstring.h"

namespace velk {

/// Where a LineReader gets its bytes: random-access reads by position.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to n bytes from byte position pos into buf.  Returns the
  /// count (0 at or past the end), or minus a DOS error number on failure.
  virtual int64_t ReadAt(int64_t pos, char* buf, size_t n) = 0;
  /// The number of bytes in the source.
  virtual int64_t Size() const = 0;
  /// Told the reader's position when a LineReader syncs or ends.
  virtual void Settle(int64_t /*pos*/) {}
};

/// Bytes held in memory (tests, fuzzing, texts already loaded).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  int64_t ReadAt(int64_t pos, char* buf, size_t n) override;
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::string_view bytes_;
};

/// An open ByteFile as a source (reads move the file's position).
class ByteFileSource : public ByteSource {
 public:
  explicit ByteFileSource(ByteFile& file) : file_(&file) {}
  int64_t ReadAt(int64_t pos, char* buf, size_t n) override;
  int64_t Size() const override;
  /// Sets the file's position to pos.
  void Settle(int64_t pos) override;

 private:
  ByteFile* file_;
};

/// Reads lines from a byte source through a buffer.
class LineReader {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;
  /// The bytes from a line's start on which the line is judged.
  static constexpr size_t kWindow = 260;

  /// Reads the open file from its current position.  When the reader is
  /// destroyed (or Sync is called) the file's position is set to the
  /// reader's, so the file stands just after the last line read.  The
  /// reader must not outlive the file.
  explicit LineReader(ByteFile& file);
  /// Reads the source from byte position start.  buffer_size (at least
  /// kWindow is used) is for tests that want many buffer boundaries.
  explicit LineReader(ByteSource& source, int64_t start = 0, size_t buffer_size = kBufferSize);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// True when the position is at or past the end of the source.
  bool Eof() const { return pos_ >= size_; }
  /// One line (see the file comment); the position moves just after it.
  void ReadTextLine(PString& line);
  /// The same line as a view into the reader's buffer, not copied: valid
  /// until the next read from this reader.  For readers of whole files.
  std::string_view ReadTextLineView();
  /// True when the last line read was cut at 255 bytes: the next line is
  /// the rest of the same line of the file.
  bool Continues() const { return cut_; }
  /// Byte position of the next line.
  int64_t Position() const { return pos_; }
  /// Moves the position (to the start of a line, usually).  Negative
  /// positions count as 0.
  void Seek(int64_t pos) { pos_ = pos < 0 ? 0 : pos; }
  /// The source's size as the reader knows it (read once at the start,
  /// corrected when a read finds more or fewer bytes).
  int64_t Size() const { return size_; }
  /// Tells the source the reader's position (a ByteFile's position is set
  /// to it; other sources ignore it).
  void Sync();

 private:
  // Makes the buffer hold the kWindow bytes from pos_ (or up to the end).
  void Fill() {
    const int64_t buf_end = buf_start_ + static_cast<int64_t>(buf_len_);
    if (pos_ >= buf_start_ && pos_ <= buf_end &&
        (pos_ + static_cast<int64_t>(kWindow) <= buf_end || buf_at_end_)) {
      return;  // the window is in the buffer (or the buffer reaches the end)
    }
    Refill();
  }
  // Fill when the window is not in the buffer: the buffer starts at pos_.
  void Refill();

  std::unique_ptr<ByteFileSource> file_source_;  // set for a ByteFile
  ByteSource* source_;
  std::unique_ptr<char[]> buf_;
  size_t buf_size_ = kBufferSize;
  int64_t buf_start_ = 0;  // file position of buf_[0]
  size_t buf_len_ = 0;     // valid bytes in buf_
  bool buf_at_end_ = false;  // the buffer reaches the source's end
  int64_t pos_ = 0;
  int64_t size_ = 0;
  bool cut_ = false;  // the last line read ended without a line end, before the end
};

/// One line from the reader (the same as reader.ReadTextLine(line)).
inline void ReadTextLine(LineReader& reader, PString& line) { reader.ReadTextLine(line); }

/// One line read straight from the file, without a buffer: one read of at
/// most 260 bytes, then the position is set just after the line.  For the
/// few lines of a message head; whole files go through LineReader.
void ReadTextLine(ByteFile& file, PString& line);

/// Writes count bytes into a text file open for output, after everything
/// written to it so far; no line end is added.  Returns the number of bytes
/// the system accepted (errors are recorded in the writer: 1 when it is
/// not open, the system's error number when a write fails).
inline size_t TextBlockWrite(TextWriter& file, const void* bytes, uint16_t count) {
  return file.BlockWrite(bytes, count);
}

}  // namespace velk
