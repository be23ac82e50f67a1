// Long strings: the text of one monitored frame, its lines joined by CR LF,
// held until the frame can be written in sequence order.  A PString holds
// 255 characters, too few for a frame with its line breaks; a LongString
// holds 300 and offers the few operations the frame buffer needs.  Text that
// does not fit is dropped without notice.  Positions are 1-based, 0 means
// "none".  A LongString is a fixed-size value: no heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string.h>  // memrchr

#include <cstring>
#include <string_view>

namespace velk {

inline constexpr uint16_t kLongCapacity = 300;

struct LongString {
  uint16_t length = 0;                 // characters in use, 0..300
  char characters[kLongCapacity] = {};  // the text; beyond length: no meaning

  std::string_view view() const { return std::string_view(characters, length); }
  /// Empties the text.
  void clear() { length = 0; }
};

/// Appends text, cut so that the result holds at most 300 characters.
inline void LongAppend(LongString& s, std::string_view text) {
  size_t n = text.size();
  if (s.length + n > kLongCapacity) n = kLongCapacity - s.length;
  if (n == 0) return;
  std::memcpy(s.characters + s.length, text.data(), n);
  s.length = static_cast<uint16_t>(s.length + n);
}
/// Position of the first character c, 0 if there is none.
inline uint16_t LongPos(char c, const LongString& s) {
  const void* hit = std::memchr(s.characters, static_cast<unsigned char>(c), s.length);
  if (hit == nullptr) return 0;
  return static_cast<uint16_t>(static_cast<const char*>(hit) - s.characters + 1);
}
/// Position of the last character c, 0 if there is none.
inline uint16_t LongPosLast(char c, const LongString& s) {
  const void* hit = memrchr(s.characters, static_cast<unsigned char>(c), s.length);
  if (hit == nullptr) return 0;
  return static_cast<uint16_t>(static_cast<const char*>(hit) - s.characters + 1);
}
inline uint16_t LongLength(const LongString& s) { return s.length; }

}  // namespace velk
