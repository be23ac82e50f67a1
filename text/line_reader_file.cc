// The line reader over a ByteFile (kept apart from line_reader.cc so that
// in-memory readers do not pull in the file layer).
#include <cstring>

#include "text/line_reader.h"
#include "text/line_split.h"

namespace velk {

using line_split::ReadFailure;
using line_split::SplitLine;

int64_t ByteFileSource::ReadAt(int64_t pos, char* buf, size_t n) {
  if (file_->Position() != pos) {
    int err = file_->Seek(pos);
    if (err != 0) return -err;
  }
  int64_t got = file_->Read(buf, n);
  if (got < 0) return -(file_->error() > 0 ? file_->error() : dos::kReadError);
  return got;
}

int64_t ByteFileSource::Size() const { return file_->Size(); }

void ByteFileSource::Settle(int64_t pos) {
  if (file_->IsOpen()) file_->Seek(pos);
}

LineReader::LineReader(ByteFile& file)
    : file_source_(std::make_unique<ByteFileSource>(file)),
      source_(file_source_.get()),
      buf_(new char[kBufferSize]),
      pos_(file.Position()) {
  size_ = source_->Size();
  if (size_ < 0) ReadFailure(file.IsOpen() ? file.error() : dos::kFileNotOpen);
}

// ---- unbuffered ----------------------------------------------------------------------

void ReadTextLine(ByteFile& file, PString& line) {
  const int64_t p = file.Position();
  char buf[LineReader::kWindow];
  size_t n = 0;
  while (n < sizeof buf) {
    int64_t got = file.Read(buf + n, sizeof buf - n);
    if (got < 0) ReadFailure(file.error());
    if (got == 0) break;
    n += static_cast<size_t>(got);
  }
  const int64_t next = p + static_cast<int64_t>(SplitLine(buf, n, line));
  if (file.Position() != next) {
    int err = file.Seek(next);
    if (err != 0) ReadFailure(err);
  }
}

}  // namespace velk
