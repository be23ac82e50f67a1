// AX.25 frames: the address field, the control field, the record.
#include "monitor/ax25_frame.h"

#include <cstdint>

namespace velk {

namespace {

constexpr size_t kAddressBytes = 7;

uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// One address: its call into call; false when its characters are bad.
bool ReadCall(std::string_view a, std::string& call) {
  char c[9];
  size_t n = 0;
  for (size_t i = 0; i < 6; ++i) {
    const uint8_t b = Byte(a, i);
    c[i] = static_cast<char>(b >> 1);
    if ((b & 1) != 0 || c[i] < 0x20 || c[i] > 0x7E) return false;
    if (c[i] != ' ') n = i + 1;  // trailing blanks are padding
  }
  if (n == 0) return false;
  const int ssid = (Byte(a, 6) >> 1) & 15;
  if (ssid != 0) {
    c[n++] = '-';
    if (ssid >= 10) c[n++] = '1';
    c[n++] = static_cast<char>('0' + ssid % 10);
  }
  call.assign(c, n);
  return true;
}

struct UName {
  uint8_t code;  // the control byte without the P/F bit
  FrameType type;
};

constexpr UName kUFrames[] = {
    {0x2F, FrameType::kSABM}, {0x6F, FrameType::kSABME}, {0x43, FrameType::kDISC},
    {0x0F, FrameType::kDM},   {0x63, FrameType::kUA},    {0x87, FrameType::kFRMR},
    {0x03, FrameType::kUI},   {0xAF, FrameType::kXID},   {0xE3, FrameType::kTEST},
};

constexpr FrameType kSFrames[] = {FrameType::kRR, FrameType::kRNR, FrameType::kREJ, FrameType::kSREJ};

bool IsSupervisory(FrameType t) {
  return t == FrameType::kRR || t == FrameType::kRNR || t == FrameType::kREJ || t == FrameType::kSREJ;
}

// The address bytes of a call ("QQ1ABC-3"); flags go into the SSID byte.
void PutAddress(std::string& out, std::string_view call, uint8_t flags) {
  int ssid = 0;
  const size_t dash = call.find('-');
  if (dash != std::string_view::npos) {
    for (char c : call.substr(dash + 1)) {
      if (c >= '0' && c <= '9') ssid = ssid * 10 + (c - '0');
    }
    call = call.substr(0, dash);
  }
  for (size_t i = 0; i < 6; ++i) {
    const char c = i < call.size() ? call[i] : ' ';
    out += static_cast<char>(static_cast<uint8_t>(c) << 1);
  }
  out += static_cast<char>(0x60 | ((ssid & 15) << 1) | flags);
}

}  // namespace

Ax25Fault DecodeAx25(std::string_view bytes, ConnectionModes& modes, MonitorFrame& frame) {
  if (bytes.size() < 2 * kAddressBytes + 1) return Ax25Fault::kTooShort;
  // The address field: the addresses up to the one with the end bit.
  size_t count = 0;
  while (true) {
    if ((count + 1) * kAddressBytes > bytes.size()) return Ax25Fault::kNoAddressEnd;
    const bool last = (Byte(bytes, count * kAddressBytes + 6) & 1) != 0;
    ++count;
    if (last) break;
    if (count == 2 + kMaxDigipeaters) return Ax25Fault::kTooManyDigis;
  }
  if (count < 2) return Ax25Fault::kNoAddressEnd;
  size_t pos = count * kAddressBytes;
  if (pos >= bytes.size()) return Ax25Fault::kTooShort;

  frame.via.resize(count - 2);
  if (!ReadCall(bytes.substr(0, 7), frame.to) || !ReadCall(bytes.substr(7, 7), frame.from)) {
    return Ax25Fault::kBadCall;
  }
  for (size_t i = 2; i < count; ++i) {
    ViaCall& v = frame.via[i - 2];
    if (!ReadCall(bytes.substr(i * 7, 7), v.call)) return Ax25Fault::kBadCall;
    v.repeated = (Byte(bytes, i * 7 + 6) & 0x80) != 0;
  }
  const bool dest_c = (Byte(bytes, 6) & 0x80) != 0;
  const bool src_c = (Byte(bytes, 13) & 0x80) != 0;
  frame.role = dest_c == src_c ? FrameRole::kUnknown : (dest_c ? FrameRole::kCommand : FrameRole::kResponse);

  // The control field.
  const uint8_t c = Byte(bytes, pos++);
  const bool extended = (c & 3) != 3 && modes.Extended(frame.from, frame.to);
  frame.nr = 0;
  frame.ns = 0;
  if (extended) {
    if (pos >= bytes.size()) return Ax25Fault::kTooShort;
    const uint8_t c2 = Byte(bytes, pos++);
    frame.type = (c & 1) == 0 ? FrameType::kI : kSFrames[(c >> 2) & 3];
    if (frame.type == FrameType::kI) frame.ns = c >> 1;
    frame.nr = c2 >> 1;
    frame.poll_final = (c2 & 1) != 0;
  } else if ((c & 1) == 0) {
    frame.type = FrameType::kI;
    frame.ns = (c >> 1) & 7;
    frame.nr = c >> 5;
    frame.poll_final = (c & 0x10) != 0;
  } else if ((c & 3) == 1) {
    frame.type = kSFrames[(c >> 2) & 3];
    frame.nr = c >> 5;
    frame.poll_final = (c & 0x10) != 0;
  } else {
    frame.type = FrameType::kUnknown;
    for (const UName& u : kUFrames) {
      if ((c & ~0x10) == u.code) frame.type = u.type;
    }
    frame.poll_final = (c & 0x10) != 0;
  }
  frame.pid = -1;
  if (frame.type == FrameType::kI || frame.type == FrameType::kUI) {
    if (pos >= bytes.size()) return Ax25Fault::kNoProtocol;
    frame.pid = Byte(bytes, pos++);
  }
  const std::string_view info = bytes.substr(pos);
  if (info.size() > kMaxInfoBytes) return Ax25Fault::kInfoTooLong;

  frame.modulo128 = modes.Note(frame.from, frame.to, frame.type) || extended;
  SetFrameText(frame, info);
  frame.header_line = TncHeaderLine(frame);
  return Ax25Fault::kNone;
}

std::string EncodeAx25(const MonitorFrame& frame, std::string_view info) {
  std::string out;
  const bool command = frame.role != FrameRole::kResponse;
  const bool v2 = frame.role != FrameRole::kUnknown;
  PutAddress(out, frame.to, v2 && command ? 0x80 : 0);
  PutAddress(out, frame.from, (v2 && !command ? 0x80 : 0) | (frame.via.empty() ? 1 : 0));
  for (size_t i = 0; i < frame.via.size(); ++i) {
    PutAddress(out, frame.via[i].call,
               (frame.via[i].repeated ? 0x80 : 0) | (i + 1 == frame.via.size() ? 1 : 0));
  }
  const int pf = frame.poll_final ? 1 : 0;
  if (frame.modulo128 && (frame.type == FrameType::kI || IsSupervisory(frame.type))) {
    int first = 0;
    if (frame.type == FrameType::kI) {
      first = (frame.ns & 127) << 1;
    } else {
      for (int t = 0; t < 4; ++t) {
        if (kSFrames[t] == frame.type) first = 1 | (t << 2);
      }
    }
    out += static_cast<char>(first);
    out += static_cast<char>(((frame.nr & 127) << 1) | pf);
  } else if (frame.type == FrameType::kI) {
    out += static_cast<char>(((frame.nr & 7) << 5) | (pf << 4) | ((frame.ns & 7) << 1));
  } else if (IsSupervisory(frame.type)) {
    int t = 0;
    while (kSFrames[t] != frame.type) ++t;
    out += static_cast<char>(((frame.nr & 7) << 5) | (pf << 4) | (t << 2) | 1);
  } else {
    uint8_t code = 0x03;
    for (const UName& u : kUFrames) {
      if (u.type == frame.type) code = u.code;
    }
    out += static_cast<char>(code | (pf << 4));
  }
  if (frame.type == FrameType::kI || frame.type == FrameType::kUI) {
    out += static_cast<char>(frame.pid >= 0 ? frame.pid : 0xF0);
  }
  out.append(info);
  return out;
}

}  // namespace velk
