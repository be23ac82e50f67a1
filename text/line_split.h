// Internal to the line reader: how one line is cut from the bytes at its
// start, shared by the buffered and the unbuffered reader.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/pstring.h"

namespace velk {
namespace line_split {

constexpr size_t kMaxLine = PString::kCapacity;  // 255

// Takes one line from the n bytes at s (n at most the window) into line and
// returns how far the position moves.
inline size_t SplitLine(const char* s, size_t n, PString& line) {
  if (n == 0) {
    line.clear();
    return 0;
  }
  const void* cr = std::memchr(s, '\r', n);
  size_t i = cr ? static_cast<size_t>(static_cast<const char*>(cr) - s) : n;
  size_t w = 0;
  if (cr) w = (i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
  if (i <= kMaxLine) {
    line.Assign(std::string_view(s, i));
    return i + w;
  }
  line.Assign(std::string_view(s, kMaxLine));
  return kMaxLine;
}

[[noreturn]] inline void ReadFailure(int dos_error) { RunTimeError(dos_error > 0 ? dos_error : dos::kReadError); }

}  // namespace line_split

}  // namespace velk
