// Direwolf's printed monitor: frame lines, their description and text.
#include "monitor/direwolf_text_reader.h"

#include <vector>

namespace velk {

namespace {

// The line without terminal colour sequences (ESC [ ... letter, ESC x).
std::string WithoutColours(std::string_view line) {
  std::string s;
  s.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\x1b') {
      s += line[i];
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '[') {
      i += 2;
      while (i < line.size() && !((line[i] >= '@' && line[i] <= '~'))) ++i;
    } else {
      ++i;
    }
  }
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The position after "[channel...] ", npos when the line has none.
size_t AfterChannel(std::string_view s) {
  if (s.size() < 4 || s[0] != '[' || !IsDigit(s[1])) return std::string_view::npos;
  const size_t close = s.find(']');
  if (close == std::string_view::npos || close > 40 || close + 1 >= s.size() || s[close + 1] != ' ') {
    return std::string_view::npos;
  }
  return close + 2;
}

bool ValidCall(std::string_view c) {
  if (c.empty() || c.size() > 9) return false;
  for (char ch : c) {
    if (static_cast<unsigned char>(ch) <= ' ' || ch == '>' || ch == ',' || ch == ':' || ch == '*') return false;
  }
  return true;
}

int Number(std::string_view s, int base) {
  if (s.empty() || s.size() > 4) return -1;
  int v = 0;
  for (char c : s) {
    const int d = base == 16 ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
    if (d < 0) return -1;
    v = v * base + d;
  }
  return v;
}

enum class Description { kNone, kRead, kDamaged };

// "(I cmd, n(s)=0, n(r)=0, p=0, pid=0xf0)": the description's inside into
// frame.  kNone: it is no description (an APRS text may begin with "(").
Description ReadDescription(std::string_view d, MonitorFrame& frame) {
  std::vector<std::string_view> parts;
  while (!d.empty()) {
    const size_t comma = d.find(", ");
    parts.push_back(d.substr(0, comma));
    d = comma == std::string_view::npos ? std::string_view() : d.substr(comma + 2);
  }
  if (parts.empty()) return Description::kNone;
  const size_t blank = parts[0].find(' ');
  if (blank == std::string_view::npos) return Description::kNone;
  const FrameType type = FrameTypeFromName(parts[0].substr(0, blank));
  const std::string_view role = parts[0].substr(blank + 1);
  if (type == FrameType::kUnknown || (role != "cmd" && role != "res")) return Description::kNone;
  frame.type = type;
  frame.role = role == "cmd" ? FrameRole::kCommand : FrameRole::kResponse;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string_view p = parts[i];
    const size_t eq = p.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = p.substr(0, eq), value = p.substr(eq + 1);
    if (key == "n(s)") frame.ns = Number(value, 10);
    if (key == "n(r)") frame.nr = Number(value, 10);
    if (key == "p" || key == "f") frame.poll_final = value == "1";
    if (key == "pid") frame.pid = value.starts_with("0x") ? Number(value.substr(2), 16) : -2;
  }
  return frame.ns >= 0 && frame.nr >= 0 && frame.pid >= -1 ? Description::kRead : Description::kDamaged;
}

bool PrintableAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  }
  return true;
}

std::string Below0x80(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x80) out += c;
  }
  return out;
}

bool CarriesText(FrameType t) {
  return t == FrameType::kI || t == FrameType::kTEST || t == FrameType::kFRMR || t == FrameType::kXID;
}

}  // namespace

bool LooksLikeDirewolfLine(std::string_view line) {
  return AfterChannel(WithoutColours(line)) != std::string_view::npos;
}

std::string DirewolfBytes(std::string_view printed) {
  std::string out;
  out.reserve(printed.size());
  for (size_t i = 0; i < printed.size(); ++i) {
    if (printed[i] == '<' && i + 5 < printed.size() && printed[i + 1] == '0' && printed[i + 2] == 'x' &&
        HexValue(printed[i + 3]) >= 0 && HexValue(printed[i + 4]) >= 0 && printed[i + 5] == '>') {
      out += static_cast<char>(HexValue(printed[i + 3]) * 16 + HexValue(printed[i + 4]));
      i += 5;
    } else {
      out += printed[i];
    }
  }
  return out;
}

bool ParseDirewolfLine(std::string_view raw, MonitorFrame& frame, std::string& text) {
  const std::string line = WithoutColours(raw);
  const std::string_view s = line;
  const size_t start = AfterChannel(s);
  if (start == std::string_view::npos) return false;
  const size_t colon = s.find(':', start);
  if (colon == std::string_view::npos) return false;
  std::string_view calls = s.substr(start, colon - start);
  const size_t gt = calls.find('>');
  if (gt == std::string_view::npos) return false;
  frame = MonitorFrame();
  frame.from = calls.substr(0, gt);
  if (!ValidCall(frame.from)) return false;
  calls.remove_prefix(gt + 1);
  bool first = true;
  while (true) {
    const size_t comma = calls.find(',');
    std::string_view c = calls.substr(0, comma);
    if (first) {
      if (!ValidCall(c)) return false;
      frame.to = c;
      first = false;
    } else {
      ViaCall v;
      v.repeated = !c.empty() && c.back() == '*';
      if (v.repeated) c.remove_suffix(1);
      if (!ValidCall(c) || frame.via.size() >= 8) return false;
      v.call = c;
      frame.via.push_back(std::move(v));
    }
    if (comma == std::string_view::npos) break;
    calls.remove_prefix(comma + 1);
  }
  // Direwolf marks the last digipeater that repeated; those before it did too.
  bool repeated = false;
  for (auto it = frame.via.rbegin(); it != frame.via.rend(); ++it) {
    repeated = repeated || it->repeated;
    it->repeated = repeated;
  }
  std::string_view info = s.substr(colon + 1);
  if (!info.empty() && info[0] == '(') {
    // The description ends at its own ")": n(s) and n(r) hold parentheses.
    int depth = 0;
    size_t close = std::string_view::npos;
    for (size_t i = 0; i < info.size(); ++i) {
      if (info[i] == '(') ++depth;
      if (info[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close != std::string_view::npos) {
      switch (ReadDescription(info.substr(1, close - 1), frame)) {
        case Description::kRead:
          text = info.substr(close + 1);
          return true;
        case Description::kDamaged:
          return false;
        case Description::kNone:
          break;
      }
    }
  }
  // An APRS frame: a UI frame whose text follows the calls.
  frame.type = FrameType::kUI;
  frame.role = FrameRole::kCommand;
  frame.pid = 0xF0;
  text = info;
  return true;
}

void DirewolfTextReader::Line(std::string_view line) {
  MonitorFrame next;
  std::string text;
  if (ParseDirewolfLine(line, next, text)) {
    Emit();
    frame_ = std::move(next);
    text_ = std::move(text);
    pending_ = true;
    return;
  }
  if (LooksLikeDirewolfLine(line)) {
    ++skipped_;
    Emit();
    return;
  }
  if (!pending_) return;
  // The line right after a frame line: its text once more (direwolf's
  // "-d u"), or the text the frame line did not show.
  const std::string clean = WithoutColours(line);
  if (!clean.empty() && PrintableAscii(clean)) {
    const std::string same_line = DirewolfBytes(text_);
    const std::string next_line = DirewolfBytes(clean);
    const bool repeat = same_line != next_line && Below0x80(same_line) == Below0x80(next_line);
    const bool only_here = same_line.empty() && CarriesText(frame_.type) &&
                           clean.find("audio level = ") == std::string::npos;
    if (repeat || only_here) text_ = clean;
  }
  Emit();
}

void DirewolfTextReader::Emit() {
  if (!pending_) return;
  pending_ = false;
  SetFrameText(frame_, DirewolfBytes(text_));
  frame_.header_line = TncHeaderLine(frame_);
  modes_.Mark(frame_);
  sink_.Frame(frame_);
}

void DirewolfTextReader::End() { Emit(); }

}  // namespace velk
