// Linux monitor tools' text: headers after a port name, dumps and plain
// text, lengths.
#include "monitor/linux_text_reader.h"

#include "monitor/tnc_text_reader.h"

namespace velk {

namespace {

/// Frame text beyond this cannot reach a QSO file (a slot holds 300
/// characters); a frame without a length stops collecting here.
constexpr size_t kInfoKept = 64 * 1024;

// Width of a blank at i: a space or tab 1, a UTF-8 no-break space 2, else 0.
size_t BlankAt(std::string_view s, size_t i) {
  if (i >= s.size()) return 0;
  if (s[i] == ' ' || s[i] == '\t') return 1;
  if (s[i] == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') return 2;
  return 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The offset at the start of a dump line (4 to 8 hex digits); pos moves past it.
bool ReadOffset(std::string_view line, size_t& pos, size_t& offset) {
  size_t n = 0;
  offset = 0;
  while (n < line.size() && n < 8 && HexValue(line[n]) >= 0) offset = offset * 16 + HexValue(line[n++]);
  if (n < 4) return false;
  pos = n;
  return true;
}

// The line with its no-break spaces as blanks and without trailing blanks.
std::string Normalized(std::string_view line) {
  std::string s;
  s.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (BlankAt(line, i) == 2) {
      s += ' ';
      ++i;
    } else {
      s += line[i];
    }
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The quote of a mail ("> ", ">> ", "> > ") at the line's start: its length.
size_t QuoteLength(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && line[n] == '>') {
    ++n;
    if (n < line.size() && line[n] == ' ') ++n;
  }
  return n;
}

}  // namespace

bool ReadHexDumpLine(std::string_view line, size_t offset, std::string& out) {
  const std::string s = Normalized(line);
  size_t pos = 0, at = 0;
  if (!ReadOffset(s, pos, at) || at != offset) return false;
  if (pos >= s.size() || s[pos] != ' ') return false;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  std::string bytes;
  while (bytes.size() < 16 && pos + 2 <= s.size()) {
    const int hi = HexValue(s[pos]), lo = HexValue(s[pos + 1]);
    if (hi < 0 || lo < 0 || (pos + 2 < s.size() && s[pos + 2] != ' ')) break;  // two digits a byte
    bytes += static_cast<char>(hi * 16 + lo);
    pos += 2;
    // One blank and the next byte go on; anything else ends the bytes.
    if (bytes.size() == 16 || pos + 1 >= s.size() || s[pos + 1] == ' ') break;
    ++pos;
  }
  if (bytes.empty()) return false;
  const bool column = pos < s.size();  // something after the bytes: the characters
  if (!column && bytes.size() < 16) return false;
  if (column) {
    // The characters column ends the line (its padding was cut): each
    // printable byte must stand there as itself; others may show as
    // anything ('.', or what a mail made of a CR).
    std::string_view shown(bytes);
    while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
    if (shown.size() > s.size() - pos) return false;
    const std::string_view tail = std::string_view(s).substr(s.size() - shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(shown[i]);
      if (b >= 0x20 && b < 0x7F && tail[i] != shown[i]) return false;
    }
  }
  out += bytes;
  return true;
}

bool ReadAsciiDumpLine(std::string_view line, size_t offset, std::string& out) {
  size_t pos = 0, at = 0;
  if (!ReadOffset(line, pos, at) || at != offset) return false;
  for (int i = 0; i < 2; ++i) {
    const size_t w = BlankAt(line, pos);
    if (w == 0) return false;
    pos += w;
  }
  if (pos >= line.size()) return false;
  out.append(line.substr(pos));
  return true;
}

bool IsTimeStampLine(std::string_view line) {
  line = Trimmed(line);
  int digits = 0, colons = 0;
  for (char c : line) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == ':') {
      ++colons;
    } else if (c != '.' && c != '-' && c != '/' && c != ' ' && c != 'T') {
      return false;
    }
  }
  return colons > 0 && digits >= 4;
}

namespace {

// After the quote: a port name and ":" (then blanks), or nothing; the
// position of "fm ", npos when the line does not begin like a header.
size_t HeaderStart(std::string_view line, size_t from, bool& port) {
  port = false;
  if (line.substr(from).starts_with("fm ")) return from;
  size_t n = from;
  while (n < line.size() && n - from < 16 && line[n] != ':' && line[n] != ' ') ++n;
  if (n == from || n >= line.size() || line[n] != ':') return std::string_view::npos;
  ++n;
  while (n < line.size() && line[n] == ' ') ++n;
  if (!line.substr(n).starts_with("fm ")) return std::string_view::npos;
  port = true;
  return n;
}

std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out += c;
  }
  return out;
}

}  // namespace

bool LooksLikeLinuxHeader(std::string_view line) {
  bool port = false;
  const size_t at = HeaderStart(line, QuoteLength(line), port);
  return at != std::string_view::npos && line.find(" ctl ", at) != std::string_view::npos;
}

bool ParseLinuxHeader(std::string_view line, MonitorFrame& frame, LinuxHeader& head) {
  head = LinuxHeader();
  head.quote = QuoteLength(line);
  const size_t at = HeaderStart(line, head.quote, head.port);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = line.substr(at);
  if (!ParseTncHeader(rest, frame)) return false;
  // The fields after the control field: the length, a text protocol.
  const size_t ctl = rest.find(" ctl ");
  std::string_view fields = rest.substr(ctl == std::string_view::npos ? rest.size() : ctl + 5);
  head.text_pid = frame.pid == 0xF0 || fields.find("(Text)") != std::string_view::npos;
  auto number = [](std::string_view w) {
    int64_t v = 0;
    if (w.empty() || w.size() > 6) return int64_t{-1};
    for (char c : w) {
      if (c < '0' || c > '9') return int64_t{-1};
      v = v * 10 + (c - '0');
    }
    return v;
  };
  std::string_view previous;
  while (!fields.empty()) {
    const size_t blank = fields.find(' ');
    const std::string_view w = fields.substr(0, blank);
    fields = blank == std::string_view::npos ? std::string_view() : fields.substr(blank + 1);
    if (previous == "len" && number(w) >= 0) head.length = number(w);
    if (w.size() >= 3 && w.front() == '[' && w.back() == ']' && number(w.substr(1, w.size() - 2)) >= 0) {
      head.length = number(w.substr(1, w.size() - 2));
    }
    previous = w;
  }
  frame.header_line = TncHeaderLine(frame);
  return true;
}

void LinuxTextReader::Line(std::string_view line) {
  MonitorFrame next;
  LinuxHeader head;
  if (ParseLinuxHeader(line, next, head)) {
    Emit();
    frame_ = std::move(next);
    head_ = head;
    quote_ = line.substr(0, head.quote);
    info_.clear();
    dump_ = Dump::kNone;
    open_ = true;
    return;
  }
  if (LooksLikeLinuxHeader(line)) {
    // A header that cannot be read ends the frame before it, as any header
    // would; its own text has no frame.
    ++skipped_;
    Emit();
    return;
  }
  if (open_) TextLine(line);
}

void LinuxTextReader::TextLine(std::string_view line) {
  if (!quote_.empty()) {
    // The same quote, its blanks aside (an empty quoted line is often ">").
    const size_t q = QuoteLength(line);
    if (q == 0 || WithoutBlanks(line.substr(0, q)) != WithoutBlanks(quote_)) return;
    line.remove_prefix(q);
  }
  const bool bounded = head_.length >= 0;
  if (bounded && info_.size() >= static_cast<size_t>(head_.length)) return;
  if (info_.size() >= kInfoKept) return;
  if (dump_ != Dump::kAscii && ReadHexDumpLine(line, info_.size(), info_)) {
    dump_ = Dump::kHex;
    return;
  }
  if (dump_ != Dump::kHex && ReadAsciiDumpLine(line, info_.size(), info_)) {
    dump_ = Dump::kAscii;
    return;
  }
  if (dump_ != Dump::kNone || !head_.text_pid) return;
  if (!bounded) {
    if (IsTimeStampLine(line)) return;
    info_.append(line);
    info_ += '\r';
    return;
  }
  // The lines are the frame's, their ends its CRs; the last may have none.
  info_.append(line);
  if (info_.size() < static_cast<size_t>(head_.length)) info_ += '\r';
}

void LinuxTextReader::Emit() {
  if (!open_) return;
  open_ = false;
  SetFrameText(frame_, info_);
  modes_.Mark(frame_);
  sink_.Frame(frame_);
}

void LinuxTextReader::End() { Emit(); }

}  // namespace velk
