// Fuzzes the buffered line reader: arbitrary bytes, a buffer size and a
// few seeks chosen by the input.  Every line and position must be what the
// line rule, applied to the bytes directly, gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/line_reader.h"

namespace {

// The rule, step by step: one look at up to 260 bytes from p; the first
// CR LF, LF or CR among the first 256 ends the line.
int64_t ReferenceLine(std::string_view file, int64_t p, std::string_view& line) {
  std::string_view block =
      p < static_cast<int64_t>(file.size()) ? file.substr(static_cast<size_t>(p), 260) : std::string_view();
  size_t n = block.size();
  if (n == 0) {
    line = {};
    return p;
  }
  size_t i = block.find_first_of("\r\n");
  if (i == std::string_view::npos || i > 255) {
    line = block.substr(0, std::min<size_t>(n, 255));
    return p + static_cast<int64_t>(line.size());
  }
  size_t w = (block[i] == '\r' && i + 1 < n && block[i + 1] == '\n') ? 2 : 1;
  line = block.substr(0, i);
  return p + static_cast<int64_t>(i + w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Layout: [buffer size byte][seek byte] file bytes.
  if (size < 2) return 0;
  size_t buffer_size = 260 + static_cast<size_t>(data[0]) * 3;
  uint8_t seek_every = data[1];
  std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);

  velk::MemorySource src(file);
  velk::LineReader reader(src, 0, buffer_size);
  velk::PString line;
  int64_t p = 0;
  size_t count = 0;
  while (!reader.Eof()) {
    ++count;
    if (seek_every != 0 && count % seek_every == 0) {
      // Jump back (or ahead) by an amount drawn from the data.
      int64_t to = (p * 7 + static_cast<int64_t>(count) * 131) % (static_cast<int64_t>(file.size()) + 2);
      reader.Seek(to);
      p = to;
      if (count > 4 * file.size() + 16) break;  // seeks back may repeat lines
      continue;
    }
    std::string_view want;
    int64_t next = ReferenceLine(file, p, want);
    reader.ReadTextLine(line);
    FUZZ_CHECK(line.view() == want);
    FUZZ_CHECK(reader.Position() == next);
    FUZZ_CHECK(next > p);  // not at the end: the position always moves
    p = next;
    if (count > 4 * file.size() + 16) break;
  }
  // At or past the end: an empty line, the position stays.
  if (reader.Eof()) {
    reader.ReadTextLine(line);
    FUZZ_CHECK(line.empty());
    FUZZ_CHECK(reader.Position() == p);
  }
  return 0;
}
