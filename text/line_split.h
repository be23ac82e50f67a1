// Internal to the text readers: how one line is cut from the bytes at its
// start, shared by the buffered and the unbuffered line reader and the
// printout lines (text_lines.h).  This is the one place that decides where
// a line of any text VELK reads ends.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/pstring.h"

namespace velk {
namespace line_split {

constexpr size_t kMaxLine = PString::kCapacity;  // 255

// The index of the first byte that is not zero in the eight bytes of m, as
// they stood in memory.
inline size_t FirstByte(uint64_t m) {
  const int bit = std::endian::native == std::endian::little ? __builtin_ctzll(m) : __builtin_clzll(m);
  return static_cast<size_t>(bit) / 8;
}

// The index of the first CR or LF among the n bytes at s, n when there is
// none: sixteen bytes compared at a time, the rest one by one.
inline size_t FirstLineEndByte(const char* s, size_t n) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; k + 16 <= n; k += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)));
    if (hit != 0) return k + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hit)));
  }
#else
  using Bytes = unsigned char __attribute__((vector_size(16)));
  for (; k + 16 <= n; k += 16) {
    Bytes b;
    std::memcpy(&b, s + k, 16);
    const Bytes hit = (b == '\r') | (b == '\n');
    uint64_t half[2];
    std::memcpy(half, &hit, 16);
    if (half[0] != 0) return k + FirstByte(half[0]);
    if (half[1] != 0) return k + 8 + FirstByte(half[1]);
  }
#endif
  for (; k < n; ++k) {
    if (s[k] == '\r' || s[k] == '\n') return k;
  }
  return n;
}

struct LineEnd {
  size_t at = 0;     // bytes before the line end
  size_t width = 0;  // 2 for CR LF, 1 for a lone LF or CR, 0 for none
};

// The rule: the first line end among the first `look` of the n bytes at s
// (look <= n) is the first CR LF, lone LF or lone CR; an LF belongs to the
// CR before it only when it is among the n bytes.  None: {look, 0}.
inline LineEnd FindLineEnd(const char* s, size_t look, size_t n) {
  const size_t i = FirstLineEndByte(s, look);
  if (i == look) return {look, 0};
  return {i, (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ? size_t{2} : size_t{1}};
}

// Takes one line from the n bytes at s (n at most the window) into line (a
// view of the bytes at s) and returns how far the position moves.  Only
// line ends within the first kMaxLine + 1 bytes count, a longer line is cut
// at kMaxLine bytes.
inline size_t SplitLine(const char* s, size_t n, std::string_view& line) {
  if (n == 0) {
    line = {};
    return 0;
  }
  const LineEnd end = FindLineEnd(s, n < kMaxLine + 1 ? n : kMaxLine + 1, n);
  if (end.width != 0) {
    line = std::string_view(s, end.at);
    return end.at + end.width;
  }
  // No line end among the first 256 bytes: the line is cut (or it is the
  // file's last line and needs no end).
  const size_t k = n < kMaxLine ? n : kMaxLine;
  line = std::string_view(s, k);
  return k;
}

// The same line copied into a PString.
inline size_t SplitLine(const char* s, size_t n, PString& line) {
  std::string_view view;
  const size_t moved = SplitLine(s, n, view);
  line.Assign(view);
  return moved;
}

[[noreturn]] inline void ReadFailure(int dos_error) { RunTimeError(dos_error > 0 ? dos_error : dos::kReadError); }

}  // namespace line_split

}  // namespace velk
