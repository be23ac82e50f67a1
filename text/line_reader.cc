// Line reader and block writer; see line_reader.h.
#include "text/line_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/program_end.h"
#include "text/line_split.h"

namespace velk {

using line_split::ReadFailure;
using line_split::SplitLine;

// ---- sources -----------------------------------------------------------------

int64_t MemorySource::ReadAt(int64_t pos, char* buf, size_t n) {
  if (pos < 0 || pos >= Size()) return 0;
  size_t k = std::min(n, bytes_.size() - static_cast<size_t>(pos));
  std::memcpy(buf, bytes_.data() + pos, k);
  return static_cast<int64_t>(k);
}

// ---- LineReader ------------------------------------------------------------------

LineReader::LineReader(ByteSource& source, int64_t start, size_t buffer_size)
    : source_(&source),
      buf_(new char[std::max(buffer_size, kWindow)]),
      buf_size_(std::max(buffer_size, kWindow)),
      pos_(start < 0 ? 0 : start) {
  size_ = source_->Size();
  if (size_ < 0) ReadFailure(dos::kReadError);
}

LineReader::~LineReader() { Sync(); }

void LineReader::Sync() { source_->Settle(pos_); }

void LineReader::Refill() {
  // The bytes from pos_ the buffer holds already stay (moved to its front),
  // so the source is read on from where the last read ended.
  const int64_t buf_end = buf_start_ + static_cast<int64_t>(buf_len_);
  size_t kept = 0;
  if (pos_ >= buf_start_ && pos_ < buf_end) {
    kept = static_cast<size_t>(buf_end - pos_);
    std::memmove(buf_.get(), buf_.get() + (pos_ - buf_start_), kept);
  }
  buf_start_ = pos_;
  buf_len_ = kept;
  buf_at_end_ = false;
  while (buf_len_ < buf_size_) {
    int64_t got = source_->ReadAt(buf_start_ + static_cast<int64_t>(buf_len_), buf_.get() + buf_len_,
                                  buf_size_ - buf_len_);
    if (got < 0) ReadFailure(static_cast<int>(-got));
    if (got == 0) {
      buf_at_end_ = true;
      break;
    }
    buf_len_ += static_cast<size_t>(got);
  }
  const int64_t end = buf_start_ + static_cast<int64_t>(buf_len_);
  if (buf_at_end_) {
    size_ = end;  // the source ends here, whatever its size said
  } else if (end > size_) {
    size_ = end;
  }
}

void LineReader::ReadTextLine(PString& line) { line.Assign(ReadTextLineView()); }

std::string_view LineReader::ReadTextLineView() {
  Fill();
  const int64_t offset = pos_ - buf_start_;
  const size_t avail = buf_len_ - static_cast<size_t>(offset);
  const size_t n = std::min(avail, kWindow);
  std::string_view line;
  const size_t moved = SplitLine(buf_.get() + offset, n, line);
  pos_ += static_cast<int64_t>(moved);
  cut_ = moved == line.size() && pos_ < size_;
  return line;
}

}  // namespace velk
