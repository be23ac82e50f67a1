// KISS framing: the encoder (the reader is in the header).
#include "monitor/kiss_reader.h"

namespace velk {

namespace {

void PutEscaped(std::string& out, char ch) {
  const uint8_t b = static_cast<uint8_t>(ch);
  if (b == kFend) {
    out += static_cast<char>(kFesc);
    out += static_cast<char>(kTfend);
  } else if (b == kFesc) {
    out += static_cast<char>(kFesc);
    out += static_cast<char>(kTfesc);
  } else {
    out += ch;
  }
}

}  // namespace

std::string KissEncode(std::string_view ax25, int port) {
  std::string out;
  out.reserve(ax25.size() + 8);
  out += static_cast<char>(kFend);
  // The type byte too: port 12's is FEND itself.
  PutEscaped(out, static_cast<char>((port & 15) << 4));
  for (char ch : ax25) PutEscaped(out, ch);
  out += static_cast<char>(kFend);
  return out;
}

}  // namespace velk
