// A terminal's monitor text: header lines and the text lines after them.
#include "monitor/tnc_text_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/pstring.h"
#include "text/scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velk {

namespace {

constexpr std::string_view kHeaderStart = "fm ";  // every header begins so

// The position of the first blank among the bytes at s from i up to n, n
// when there is none: sixteen bytes compared at a time where SSE2 is
// there, then eight (a word has a zero byte where the text has a blank
// once the blanks are xored away), the rest one by one.  Every read stays
// below n.
size_t BlankFrom(const char* s, size_t i, size_t n) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  for (; i + 16 <= n; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, blank)));
    if (hit != 0) return i + static_cast<size_t>(__builtin_ctz(hit));
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    w ^= 0x2020202020202020ull;
    // The lowest high bit set marks the first zero byte exactly (a borrow
    // only ever marks bytes above a zero one).
    const uint64_t zero = (w - kOnes) & ~w & kHighs;
    if (zero != 0) {
      const int bit = std::endian::native == std::endian::little ? __builtin_ctzll(zero) : __builtin_clzll(zero);
      return i + static_cast<size_t>(bit) / 8;
    }
  }
  while (i < n && s[i] != ' ') ++i;
  return i;
}

// The header form "fm %s to %s ctl %3s" walked as the scanner walks it,
// over the line's first 255 characters (t), i the 0-based position.
class HeaderForm {
 public:
  explicit HeaderForm(std::string_view line)
      : t_(line.substr(0, std::min(line.size(), PString::kCapacity))) {}

  size_t position() const { return i_; }
  // The literal text must stand at the position (a constant: its length
  // is known where this is inlined, so the comparison is a load or two).
  template <size_t N>
  bool Literal(const char (&text)[N]) {
    constexpr size_t n = N - 1;
    if (t_.size() - i_ < n || std::memcmp(t_.data() + i_, text, n) != 0) return false;
    i_ += n;
    return true;
  }
  // A token conversion ("%s", or "%3s" with width 3; 0: none): blanks are
  // skipped (one in the last place stays), then the token runs to the next
  // blank or the end; with a width, when more than width characters are
  // left, exactly width characters, blanks or not.  Gives the capture,
  // empty when the token is (the scanner's "ok").
  std::string_view Token(size_t width) {
    while (i_ + 1 < t_.size() && t_[i_] == ' ') ++i_;
    const size_t end = width != 0 && t_.size() - i_ > width ? i_ + width : BlankFrom(t_.data(), i_, t_.size());
    const std::string_view capture(t_.data() + i_, end - i_);  // i_ <= end <= size
    i_ = end;
    return capture;
  }

 private:
  std::string_view t_;
  size_t i_ = 0;
};

// What the header form found in a line.
struct HeaderFields {
  std::string_view from, to;
  std::string_view control;  // the three characters after "ctl " (empty: none)
  size_t after_ctl = 0;      // position just after "ctl "
};

// Whether the line has the header form; its fields in *fields.  The calls
// end at the blank before " to " and " ctl ", so they are the line's
// second and fourth blank-delimited words.
bool ReadHeaderForm(std::string_view line, HeaderFields& fields) {
  HeaderForm form(line);
  if (!form.Literal("fm ")) return false;
  fields.from = form.Token(0);
  if (!form.Literal(" to ")) return false;
  fields.to = form.Token(0);
  if (!form.Literal(" ctl ")) return false;
  fields.after_ctl = form.position();
  fields.control = form.Token(3);
  return true;
}

// The next blank-delimited word of line from pos (blanks before it are
// skipped); pos moves past it.  Inlined: a header takes four or five.
[[gnu::always_inline]] inline std::string_view NextWord(std::string_view line, size_t& pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  const size_t start = pos;
  while (pos < line.size() && line[pos] != ' ') ++pos;
  return std::string_view(line.data() + start, pos - start);  // start <= pos <= size
}

// The words after the control field: the protocol, where one is named.
void ParseRest(std::string_view line, size_t pos, MonitorFrame& frame) {
  frame.pid = -1;
  for (std::string_view w = NextWord(line, pos); !w.empty(); w = NextWord(line, pos)) {
    if (w == "pid") {
      frame.pid = ParsePidText(NextWord(line, pos));
      return;
    }
    if (w.starts_with("pid=")) {
      frame.pid = ParsePidText(w);
      return;
    }
  }
}

}  // namespace

std::string_view TncHeaderControl(std::string_view line) {
  HeaderFields fields;
  if (!ReadHeaderForm(line, fields)) return {};
  return fields.control.empty() ? kScanOk : fields.control;
}

bool ParseTncHeader(std::string_view line, MonitorFrame& frame) {
  if (!line.starts_with(kHeaderStart)) return false;
  frame.via.clear();
  frame.lines.clear();
  frame.modulo128 = false;
  HeaderFields fields;
  if (ReadHeaderForm(line, fields)) {
    frame.from = fields.from;
    frame.to = fields.to;
    size_t pos = fields.after_ctl;
    const std::string_view word = NextWord(line, pos);
    ParseControlText(word, frame);
    const std::string_view ctl = fields.control;
    if (!ctl.empty() && ctl[0] == 'I') {
      // As the header pattern reads it: the third character of the three
      // after "ctl " is N(S), 0 when it is no digit.
      frame.type = FrameType::kI;
      frame.ns = ctl.size() >= 3 && ctl[2] >= '0' && ctl[2] <= '9' ? ctl[2] - '0' : 0;
    }
    ParseRest(line, pos, frame);
    frame.header_line = line;
    return true;
  }
  size_t pos = 0;
  NextWord(line, pos);  // "fm"
  // "fm A to B via D1 D2* ctl C": the path, each call with its mark (a
  // path written with commas is read too).
  const std::string_view from = NextWord(line, pos);
  if (from.empty() || NextWord(line, pos) != "to") return false;
  const std::string_view to = NextWord(line, pos);
  if (to.empty() || NextWord(line, pos) != "via") return false;
  for (std::string_view w = NextWord(line, pos); w != "ctl"; w = NextWord(line, pos)) {
    if (w.empty() || frame.via.size() > 8) return false;
    while (!w.empty()) {
      const size_t comma = w.find(',');
      std::string_view call = w.substr(0, comma);
      w = comma == std::string_view::npos ? std::string_view() : w.substr(comma + 1);
      if (call.empty()) continue;
      ViaCall v;
      v.repeated = call.back() == '*';
      if (v.repeated) call.remove_suffix(1);
      v.call = call;
      frame.via.push_back(std::move(v));
    }
  }
  const std::string_view word = NextWord(line, pos);
  if (word.empty() || frame.via.empty()) return false;
  frame.from = from;
  frame.to = to;
  ParseControlText(word, frame);
  ParseRest(line, pos, frame);
  frame.header_line = line;
  return true;
}

void TncTextReader::Line(std::string_view line) {
  // Most lines are text: they are told from headers by their first bytes,
  // and handed on at once.
  if (line.starts_with(kHeaderStart)) {
    HeaderLine(line);
    return;
  }
  if (started_) sink_.MoreText(line);
}

void TncTextReader::HeaderLine(std::string_view line) {
  if (ParseTncHeader(line, frame_)) {
    modes_.Mark(frame_);
    started_ = true;
    sink_.Frame(frame_);
    return;
  }
  if (started_) sink_.MoreText(line);
}

}  // namespace velk
