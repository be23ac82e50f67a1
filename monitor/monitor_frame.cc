// The frame record: names, the TNC's printed form, the text lines, and the
// connections opened with SABME.
#include "monitor/monitor_frame.h"

#include <algorithm>
#include <array>

#include "platform/pstring.h"
#include "text/line_split.h"

namespace velk {

namespace {

struct TypeName {
  FrameType type;
  std::string_view name;
};

constexpr std::array<TypeName, 14> kTypeNames = {{
    {FrameType::kI, "I"},
    {FrameType::kRR, "RR"},
    {FrameType::kRNR, "RNR"},
    {FrameType::kREJ, "REJ"},
    {FrameType::kSREJ, "SREJ"},
    {FrameType::kSABM, "SABM"},
    {FrameType::kSABME, "SABME"},
    {FrameType::kDISC, "DISC"},
    {FrameType::kDM, "DM"},
    {FrameType::kUA, "UA"},
    {FrameType::kFRMR, "FRMR"},
    {FrameType::kUI, "UI"},
    {FrameType::kXID, "XID"},
    {FrameType::kTEST, "TEST"},
}};

bool IsSupervisory(FrameType t) {
  return t == FrameType::kRR || t == FrameType::kRNR || t == FrameType::kREJ || t == FrameType::kSREJ;
}

char HexDigit(int v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

std::string_view FrameTypeName(FrameType type) {
  for (const TypeName& t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return "?";
}

FrameType FrameTypeFromName(std::string_view name) {
  for (const TypeName& t : kTypeNames) {
    if (t.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      same = c == t.name[i];
    }
    if (same) return t.type;
  }
  return FrameType::kUnknown;
}

std::string ControlText(const MonitorFrame& frame) {
  std::string s(FrameTypeName(frame.type));
  if (frame.type == FrameType::kI) {
    s += std::to_string(frame.nr);
    s += std::to_string(frame.ns);
  } else if (IsSupervisory(frame.type)) {
    s += std::to_string(frame.nr);
  }
  if (frame.role == FrameRole::kCommand) s += frame.poll_final ? '+' : '^';
  if (frame.role == FrameRole::kResponse) s += frame.poll_final ? '-' : 'v';
  return s;
}

void ParseControlText(std::string_view word, MonitorFrame& frame) {
  auto digit = [&word](size_t i) { return i < word.size() && word[i] >= '0' && word[i] <= '9' ? word[i] - '0' : -1; };
  frame.role = FrameRole::kUnknown;
  frame.poll_final = false;
  if (!word.empty()) {
    switch (word.back()) {
      case '+': frame.role = FrameRole::kCommand; frame.poll_final = true; break;
      case '^': frame.role = FrameRole::kCommand; break;
      case '-': frame.role = FrameRole::kResponse; frame.poll_final = true; break;
      case 'v': frame.role = FrameRole::kResponse; break;
      default: break;
    }
  }
  if (!word.empty() && word[0] == 'I') {
    frame.type = FrameType::kI;
    frame.nr = std::max(digit(1), 0);
    frame.ns = std::max(digit(2), 0);
    return;
  }
  size_t n = 0;
  while (n < word.size() && word[n] >= 'A' && word[n] <= 'Z') ++n;
  frame.type = FrameTypeFromName(word.substr(0, n));
  frame.nr = std::max(digit(n), 0);
  frame.ns = 0;
}

int ParsePidText(std::string_view word) {
  if (word.starts_with("pid=")) word.remove_prefix(4);
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  size_t n = 0;
  int value = 0;
  // A protocol is one or two digits; more are counted, not added up.
  for (int digit; n < word.size() && (digit = hex(word[n])) >= 0; ++n) {
    if (n < 2) value = value * 16 + digit;
  }
  if (n == 0 || n > 2 || (n < word.size() && word[n] != '(')) return -1;
  return value;
}

std::string TncHeaderLine(const MonitorFrame& frame) {
  std::string s = "fm " + frame.from + " to " + frame.to;
  if (!frame.via.empty()) {
    s += " via";
    for (const ViaCall& v : frame.via) {
      s += ' ';
      s += v.call;
      if (v.repeated) s += '*';
    }
  }
  s += " ctl ";
  s += ControlText(frame);
  if (frame.pid >= 0) {
    s += " pid ";
    s += HexDigit(frame.pid >> 4);
    s += HexDigit(frame.pid);
  }
  return s;
}

void SetFrameText(MonitorFrame& frame, std::string_view info) {
  // A TNC prints the text and ends its last line; the line reader then cuts
  // the printout as it cuts any capture.  The strings of the frame's last
  // text are reused, so a decoder that fills one record again and again
  // allocates little.
  PString line;
  size_t pos = 0, n = 0;
  while (pos < info.size()) {
    pos += line_split::SplitLine(info.data() + pos, std::min(info.size() - pos, static_cast<size_t>(260)), line);
    if (n == frame.lines.size()) frame.lines.emplace_back();
    frame.lines[n++].assign(line.view());
  }
  frame.lines.resize(n);
}

std::string ConnectionModes::Key(std::string_view a, std::string_view b) {
  if (b < a) std::swap(a, b);
  std::string k(a);
  k += ' ';
  k += b;
  return k;
}

bool ConnectionModes::Extended(std::string_view a, std::string_view b) const {
  if (open_.empty()) return false;
  return std::find(open_.begin(), open_.end(), Key(a, b)) != open_.end();
}

bool ConnectionModes::NoteOpen(std::string_view from, std::string_view to, FrameType type) {
  const bool ends = EndsExtended(type);
  const std::string key = Key(from, to);
  auto it = std::find(open_.begin(), open_.end(), key);
  const bool was = it != open_.end();
  if (type == FrameType::kSABME) {
    if (!was) open_.push_back(key);
    return true;
  }
  if (ends && was) {
    open_.erase(it);
    return type != FrameType::kSABM;
  }
  return was;
}

}  // namespace velk
