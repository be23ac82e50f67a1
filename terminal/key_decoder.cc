// Terminal input bytes as key codes; mouse reports as keys.
#include "terminal/key_decoder.h"

#include <cstdlib>

#include "platform/cp437.h"
#include "terminal/keys.h"

namespace velk {
namespace {

constexpr char kEscChar = '\x1b';
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// An escape sequence longer than this without its final byte is garbage.
constexpr size_t kMaxSequence = 64;

struct BuiltIn {
  const char* bytes;
  int key;
};

// The sequences every terminal VELK meets sends, whatever TERM says.
constexpr BuiltIn kBuiltIn[] = {
    // Cursor keys, CSI (normal mode) and SS3 (application mode) forms.
    {"\x1b[A", key::kUp}, {"\x1b[B", key::kDown}, {"\x1b[C", key::kRight}, {"\x1b[D", key::kLeft},
    {"\x1bOA", key::kUp}, {"\x1bOB", key::kDown}, {"\x1bOC", key::kRight}, {"\x1bOD", key::kLeft},
    // Home and End.
    {"\x1b[H", key::kHome}, {"\x1b[F", key::kEnd}, {"\x1bOH", key::kHome}, {"\x1bOF", key::kEnd},
    {"\x1b[1~", key::kHome}, {"\x1b[4~", key::kEnd},
    // The editing block of a VT220.
    {"\x1b[2~", key::kInsert}, {"\x1b[3~", key::kDelete},
    {"\x1b[5~", key::kPgUp}, {"\x1b[6~", key::kPgDn},
    // Function keys.
    {"\x1bOP", key::kF1}, {"\x1bOQ", key::kF2}, {"\x1bOR", key::kF3}, {"\x1bOS", key::kF4},
    {"\x1b[11~", key::kF1}, {"\x1b[12~", key::kF2}, {"\x1b[13~", key::kF3}, {"\x1b[14~", key::kF4},
    {"\x1b[15~", key::kF5}, {"\x1b[17~", key::kF6}, {"\x1b[18~", key::kF7},
    {"\x1b[19~", key::kF8}, {"\x1b[20~", key::kF9}, {"\x1b[21~", key::kF10},
    // The Linux console's F1 to F5.
    {"\x1b[[A", key::kF1}, {"\x1b[[B", key::kF2}, {"\x1b[[C", key::kF3},
    {"\x1b[[D", key::kF4}, {"\x1b[[E", key::kF5},
    // Shift-Tab.
    {"\x1b[Z", key::kShiftTab},
    // Esc and a digit, for terminals whose window takes the function keys.
    {"\x1b" "1", key::kF1}, {"\x1b" "2", key::kF2}, {"\x1b" "3", key::kF3},
    {"\x1b" "4", key::kF4}, {"\x1b" "5", key::kF5}, {"\x1b" "6", key::kF6},
    {"\x1b" "7", key::kF7}, {"\x1b" "8", key::kF8}, {"\x1b" "9", key::kF9},
    {"\x1b" "0", key::kF10},
};

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The length of the UTF-8 encoding a lead byte announces, 0 if it is none.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Reads the decimal numbers of a parameter string "a;b;c"; false when one
// is missing, not a number or absurdly large.
bool ParseParameters(std::string_view s, std::vector<int>* out) {
  out->clear();
  int value = 0;
  bool digits = false;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ';') {
      if (!digits) return false;
      out->push_back(value);
      value = 0;
      digits = false;
    } else if (s[i] >= '0' && s[i] <= '9') {
      if (value > 100000) return false;
      value = value * 10 + (s[i] - '0');
      digits = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// MouseTranslator

void MouseTranslator::Reset() {
  have_reference_ = false;
  buttons_ = 0;
  down_ = MouseButtonsDown{};
}

void MouseTranslator::Handle(const MouseReport& report, std::vector<int>* keys) {
  const int base = report.buttons & 3;
  const bool motion = (report.buttons & 32) != 0;
  const bool wheel = (report.buttons & 64) != 0;

  // What the buttons are now, as far as the terminal has told: base 3 is
  // "no button", which a motion or release report says of all of them.
  if (!wheel) {
    static constexpr int kBit[3] = {kMouseLeftButton, kMouseMiddleButton, kMouseRightButton};
    if (base == 3) {
      if (motion || report.release) buttons_ = 0;
    } else if (report.release && !motion) {
      buttons_ &= ~kBit[base];
    } else {
      buttons_ |= kBit[base];
    }
  }

  if (!have_reference_) {
    have_reference_ = true;
    ref_column_ = report.column;
    ref_row_ = report.row;
  }
  const int x = kMouseCentreX + (report.column - ref_column_) * kMouseUnitsPerCell;
  const int y = kMouseCentreY + (report.row - ref_row_) * kMouseUnitsPerCell;
  const MouseStep step = MouseRules(down_, x, y, buttons_);
  if (step.centre) {
    // The pointer goes back to the reference point.
    ref_column_ = report.column;
    ref_row_ = report.row;
  }

  // A wheel key comes after the movement keys and before the button keys.
  int wheel_key = 0;
  if (wheel && !report.release) {
    if (base == 0) wheel_key = key::kUp;
    if (base == 1) wheel_key = key::kDown;
  }
  if (wheel_key != 0 && !step.centre) keys->push_back(wheel_key);
  for (int i = 0; i < step.count; ++i) keys->push_back(step.keys[static_cast<size_t>(i)].Code());
  if (wheel_key != 0 && step.centre) keys->push_back(wheel_key);
}

// ---------------------------------------------------------------------------
// KeyDecoder

int EscDelayFromEnvironment(const char* value) {
  constexpr int kDefault = 50;
  if (value == nullptr || *value == '\0') return kDefault;
  int n = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefault;
    n = n * 10 + (*p - '0');
    if (n > 10000) return kDefault;
  }
  return n;
}

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {
  if (options_.esc_delay_ms < 0) options_.esc_delay_ms = 0;
  for (const BuiltIn& b : kBuiltIn) table_.emplace_back(b.bytes, b.key);
}

bool KeyDecoder::AddSequence(std::string_view bytes, int key) {
  if (bytes.size() < 2 || bytes[0] != kEscChar) return false;
  for (const auto& [seq, k] : table_) {
    if (seq == bytes) return false;
  }
  table_.emplace_back(std::string(bytes), key);
  return true;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (!pending_.empty() && now_ms - last_byte_ms_ >= options_.esc_delay_ms) Drain(true);
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ms_ = now_ms;
  Drain(false);
}

void KeyDecoder::Tick(int64_t now_ms) {
  if (!pending_.empty() && now_ms - last_byte_ms_ >= options_.esc_delay_ms) Drain(true);
}

void KeyDecoder::Finish() { Drain(true); }

int KeyDecoder::PendingTimeout(int64_t now_ms) const {
  if (pending_.empty()) return -1;
  int64_t left = options_.esc_delay_ms - (now_ms - last_byte_ms_);
  return left < 0 ? 0 : static_cast<int>(left);
}

int KeyDecoder::NextKey() {
  if (keys_.empty()) return -1;
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::Drain(bool time_up) {
  size_t pos = 0;
  while (pos < pending_.size()) {
    // Work on the rest; Step looks at the start of pending_.
    if (pos > 0) {
      pending_.erase(0, pos);
      pos = 0;
    }
    size_t used = Step(time_up);
    if (used == 0) {
      if (!time_up) return;
      // An unfinished start whose time is up: a lone Esc is the Esc key,
      // anything longer (a cut sequence, a cut character) is swallowed.
      if (!in_paste_ && pending_ == "\x1b") Emit(key::kEsc);
      pending_.clear();
      return;
    }
    pos = used;
  }
  pending_.erase(0, pos);
}

size_t KeyDecoder::Step(bool time_up) {
  if (in_paste_) return StepPaste();
  if (pending_[0] == kEscChar) return StepEscape(time_up);
  return StepCharacter(false);
}

size_t KeyDecoder::StepCharacter(bool in_paste) {
  const unsigned char c = static_cast<unsigned char>(pending_[0]);
  const bool was_cr = after_cr_;
  after_cr_ = false;
  if (c < 0x80 || !options_.utf8) {
    if (in_paste) {
      // Pasted text is characters only.
      if (c >= 32 && c != 127) Emit(c);
      return 1;
    }
    switch (c) {
      case 0:
        break;  // Ctrl-Space: no key of ours
      case 13:
        after_cr_ = true;
        Emit(key::kEnter);
        break;
      case 10:
        if (!was_cr) Emit(key::kEnter);
        break;
      case 127:
        Emit(key::kBackspace);
        break;
      default:
        Emit(c);
    }
    return 1;
  }
  size_t need = Utf8Length(c);
  if (need == 0) return 1;  // a stray continuation byte or an invalid lead
  size_t have = pending_.size() < need ? pending_.size() : need;
  for (size_t i = 1; i < have; ++i) {
    if ((static_cast<unsigned char>(pending_[i]) & 0xC0) != 0x80) return i;  // broken: drop what came
  }
  if (have < need) return 0;  // the rest is still to come
  size_t pos = 0;
  int32_t u = DecodeUtf8(std::string_view(pending_).substr(0, need), &pos);
  if (u >= 0) {
    int cp = UnicodeToCp437(static_cast<char32_t>(u));
    // Glyphs that share a code with a control key (☺ is 1, Ctrl-A) are not
    // typed characters.
    if (cp >= 32 && cp != 127) Emit(cp);
  }
  return pos == 0 ? 1 : pos;
}

size_t KeyDecoder::StepEscape(bool time_up) {
  after_cr_ = false;
  const std::string_view p(pending_);
  if (p.size() >= 2 && p[1] == kEscChar) {
    // Esc pressed twice: the first is a key of its own.
    Emit(key::kEsc);
    return 1;
  }
  // The table: the longest sequence that p starts with; wait while p could
  // still become a longer one.
  size_t best = 0;
  int best_key = 0;
  bool longer_possible = false;
  for (const auto& [seq, k] : table_) {
    if (seq.size() <= p.size()) {
      if (seq.size() > best && StartsWith(p, seq)) {
        best = seq.size();
        best_key = k;
      }
    } else if (StartsWith(seq, p)) {
      longer_possible = true;
    }
  }
  if (longer_possible && !time_up) return 0;
  if (best > 0) {
    Emit(best_key);
    return best;
  }
  if (p.size() < 2) return 0;
  const unsigned char b1 = static_cast<unsigned char>(p[1]);
  if (b1 == '[') return StepCsi();
  if (b1 == 'O') {
    // SS3, perhaps with modifier digits (ESC O 2 P): unknown ones are
    // swallowed up to their final byte.
    for (size_t i = 2; i < p.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(p[i]);
      if (b >= 0x30 && b <= 0x3F) continue;
      return (b >= 0x40 && b <= 0x7E) ? i + 1 : i;
    }
    return p.size() > kMaxSequence ? p.size() : 0;
  }
  // Esc with another key (Alt held): no key of ours, swallowed.
  return 2;
}

size_t KeyDecoder::StepCsi() {
  const std::string_view p(pending_);
  if (p.size() < 3) return 0;
  if (p[2] == '[') {
    // The console's ESC [ [ x form; unknown ones are swallowed.
    if (p.size() < 4) return 0;
    const unsigned char b3 = static_cast<unsigned char>(p[3]);
    return (b3 >= 0x20 && b3 < 0x7F) ? 4 : 3;
  }
  for (size_t i = 2; i < p.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(p[i]);
    if (b >= 0x20 && b <= 0x3F) continue;  // parameters and intermediates
    if (b >= 0x40 && b <= 0x7E) {
      HandleCsi(p.substr(0, i + 1));
      return i + 1;
    }
    // A control byte inside: what came so far is garbage; the byte itself
    // is decoded on its own.
    return i;
  }
  if (p.size() > kMaxSequence) return p.size();
  return 0;
}

void KeyDecoder::HandleCsi(std::string_view seq) {
  if (seq == kPasteStart) {
    in_paste_ = true;
    return;
  }
  const char final_byte = seq.back();
  if (seq.size() >= 4 && seq[2] == '<' && (final_byte == 'M' || final_byte == 'm')) {
    std::vector<int> values;
    if (ParseParameters(seq.substr(3, seq.size() - 4), &values) && values.size() == 3) {
      MouseReport report;
      report.buttons = values[0];
      report.column = values[1] < 1 ? 1 : values[1];
      report.row = values[2] < 1 ? 1 : values[2];
      report.release = final_byte == 'm';
      std::vector<int> keys;
      mouse_.Handle(report, &keys);
      for (int k : keys) Emit(k);
    }
    return;
  }
  // Any other sequence is unknown and swallowed.
}

size_t KeyDecoder::StepPaste() {
  const std::string_view p(pending_);
  if (p[0] == kEscChar) {
    if (StartsWith(p, kPasteEnd)) {
      in_paste_ = false;
      return kPasteEnd.size();
    }
    if (StartsWith(kPasteEnd, p)) return 0;  // maybe the end, cut short
    return 1;  // an Esc inside pasted text is dropped
  }
  return StepCharacter(true);
}

}  // namespace velk
