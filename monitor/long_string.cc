// Long strings: first and last position.
#include "monitor/long_string.h"

#include <string.h>  // memrchr

#include <cstring>

namespace velk {

uint16_t LongPos(char c, const LongString& s) {
  const void* hit = std::memchr(s.characters, static_cast<unsigned char>(c), s.length);
  if (hit == nullptr) return 0;
  return static_cast<uint16_t>(static_cast<const char*>(hit) - s.characters + 1);
}

uint16_t LongPosLast(char c, const LongString& s) {
  const void* hit = memrchr(s.characters, static_cast<unsigned char>(c), s.length);
  if (hit == nullptr) return 0;
  return static_cast<uint16_t>(static_cast<const char*>(hit) - s.characters + 1);
}

}  // namespace velk
