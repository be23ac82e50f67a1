// Stored messages as Internet mail.
#include "export/mail_format.h"

#include <cstdio>

#include "platform/cp437.h"
#include "text/line_split.h"

namespace velk {
namespace {

constexpr std::string_view kDomain = "packet.invalid";
constexpr std::string_view kIdDomain = "velk.invalid";
constexpr size_t kLineBudget = 78;     // header lines folded to this where they allow it
constexpr size_t kEncodedBudget = 76;  // a line holding an encoded word
constexpr size_t kWordMax = 75;        // one encoded word
constexpr size_t kWordOverhead = 12;   // "=?UTF-8?B?" and "?="
constexpr size_t kBodyLineMax = 998;   // bytes of a line of 8bit mail

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

uint64_t Fnv1a(uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ULL;

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// UTF-8 bytes that fit an encoded word of at most `budget` characters.
size_t WordBytes(size_t budget) { return budget <= kWordOverhead ? 3 : (budget - kWordOverhead) / 4 * 3; }

// Encoded words, the first at most first_budget characters long.
std::string Encode(std::string_view utf8, size_t first_budget) {
  std::string out;
  size_t at = 0;
  size_t budget = std::min(first_budget, kWordMax);
  while (at < utf8.size()) {
    size_t take = std::min(WordBytes(budget), utf8.size() - at);
    // Not into the middle of a character.
    while (take > 0 && at + take < utf8.size() && (static_cast<uint8_t>(utf8[at + take]) & 0xC0) == 0x80) --take;
    if (take == 0) take = 1;
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?";
    out += Base64(utf8.substr(at, take));
    out += "?=";
    at += take;
    budget = kEncodedBudget - 1;  // after the folding blank
  }
  return out;
}

bool IsPrintableAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool IsAtext(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Two digits at s[at], or -1.
int Digits2(std::string_view s, size_t at) {
  if (at + 2 > s.size()) return -1;
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

void AppendBodyLine(std::string& out, std::string_view line) {
  while (line.size() > kBodyLineMax) {
    size_t cut = kBodyLineMax;
    while (cut > 0 && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out.push_back('\n');
    line.remove_prefix(cut);
  }
  out.append(line);
  out.push_back('\n');
}

}  // namespace

std::string MailHashOf(std::string_view board, std::string_view file_name, std::string_view contents) {
  const uint64_t content = Fnv1a(kFnvBasis, contents);
  uint64_t h = Fnv1a(kFnvBasis, board);
  h = Fnv1a(h, std::string_view("\0", 1));
  h = Fnv1a(h, file_name);
  h = Fnv1a(h, std::string_view("\0", 1));
  char le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<char>((content >> (8 * i)) & 0xFF);
  h = Fnv1a(h, std::string_view(le, 8));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

std::string MessageIdOf(std::string_view hash) {
  return "<" + std::string(hash) + "@" + std::string(kIdDomain) + ">";
}

LocalMoment MailMoment(std::string_view date, uint32_t file_time, int64_t mtime) {
  const LocalMoment base = file_time != 0 ? LocalMomentOf(UnpackDosTime(file_time)) : LocalMomentAt(mtime);
  const DosDateTime& clock = base.fields;
  const int day = Digits2(date, 0);
  const int month = Digits2(date, 3);
  const bool separators = date.size() == 8 && date[2] == '.' && date[5] == '.';
  if (!separators || day < 0 || month < 0) return base;
  int year = 0;
  const int yy = Digits2(date, 6);
  if (yy >= 0) {
    year = yy < 80 ? 2000 + yy : 1900 + yy;
  } else if (date.substr(6) == "??") {
    year = clock.year;
    if (month > clock.month || (month == clock.month && day > clock.day)) --year;
  } else {
    return base;
  }
  if (!IsCalendarDate(day, month, year)) return base;
  return LocalMomentOf(DosDateTime{year, month, day, clock.hour, clock.minute, clock.second});
}

std::string Rfc5322Date(const LocalMoment& m) {
  const DosDateTime& f = m.fields;
  const int off = m.utc_offset_minutes;
  const int a = off < 0 ? -off : off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[m.weekday % 7], f.day,
                kMonths[(f.month + 11) % 12], f.year, f.hour, f.minute, f.second, off < 0 ? '-' : '+', a / 60,
                a % 60);
  return buf;
}

std::string AscTime(const LocalMoment& m) {
  const DosDateTime& f = m.fields;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", kDays[m.weekday % 7], kMonths[(f.month + 11) % 12],
                f.day, f.hour, f.minute, f.second, f.year);
  return buf;
}

std::string IsoDate(const LocalMoment& m) {
  const DosDateTime& f = m.fields;
  const int off = m.utc_offset_minutes;
  const int a = off < 0 ? -off : off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second, off < 0 ? '-' : '+', a / 60, a % 60);
  return buf;
}

std::string EncodedWords(std::string_view utf8) { return Encode(utf8, kWordMax); }

std::string HeaderLine(std::string_view name, std::string_view utf8_value) {
  std::string prefix = std::string(name) + ": ";
  if (!IsPrintableAscii(utf8_value)) {
    return prefix + Encode(utf8_value, kEncodedBudget - prefix.size()) + "\n";
  }
  std::string out;
  std::string line = prefix + std::string(utf8_value);
  // Fold before a blank, so that each line keeps within the budget where
  // a blank allows it.
  while (line.size() > kLineBudget) {
    size_t cut = line.rfind(' ', kLineBudget);
    if (cut == std::string::npos || cut <= prefix.size()) {
      cut = line.find(' ', kLineBudget);
      if (cut == std::string::npos) break;
    }
    out += line.substr(0, cut);
    out += "\n";
    line.erase(0, cut);
    prefix.clear();
  }
  return out + line + "\n";
}

std::string AddressOf(std::string_view cp437_name) {
  std::string local;
  for (char ch : cp437_name) {
    const auto c = static_cast<uint8_t>(ch);
    switch (c) {
      case 0x8E: local += "AE"; continue;
      case 0x99: local += "OE"; continue;
      case 0x9A: local += "UE"; continue;
      case 0x84: local += "ae"; continue;
      case 0x94: local += "oe"; continue;
      case 0x81: local += "ue"; continue;
      case 0xE1: local += "ss"; continue;
      default: break;
    }
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    local.push_back(keep ? static_cast<char>(c) : '_');
  }
  if (local.empty()) local = "UNKNOWN";
  return local + "@" + std::string(kDomain);
}

std::string MailboxOf(std::string_view cp437_name) {
  std::string display = cp437_name.empty() ? std::string("UNKNOWN") : Cp437ToUtf8(cp437_name);
  bool atoms = true;
  for (unsigned char c : display) atoms = atoms && (IsAtext(c) || c == ' ');
  std::string phrase;
  if (atoms && display.front() != ' ' && display.back() != ' ') {
    phrase = display;
  } else if (IsPrintableAscii(display)) {
    phrase = "\"";
    for (char c : display) {
      if (c == '"' || c == '\\') phrase.push_back('\\');
      phrase.push_back(c);
    }
    phrase += "\"";
  } else {
    phrase = EncodedWords(display);
  }
  return phrase + " <" + AddressOf(cp437_name) + ">";
}

std::string MailBody(std::string_view text) {
  while (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::string line;
  for (size_t pos = 0; pos < text.size();) {
    const size_t left = text.size() - pos;
    const line_split::LineEnd end = line_split::FindLineEnd(text.data() + pos, left, left);
    line.clear();
    for (const char ch : text.substr(pos, end.at)) {
      const auto c = static_cast<uint8_t>(ch);
      if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
        line.push_back(ch);
      } else {
        AppendUtf8(line, Cp437ToUnicode(c));
      }
    }
    AppendBodyLine(out, line);
    pos += end.at + end.width;
  }
  return out;
}

ExportMail MailOf(std::string_view board, const IndexRecord& record, std::string_view contents, int64_t mtime) {
  ExportMail m;
  m.board = board;
  m.file_name = record.file_name;
  m.call = record.call;
  m.subject = record.subject;
  m.moment = MailMoment(record.date.view(), record.file_time, mtime);
  m.hash = MailHashOf(board, record.file_name.view(), contents);
  m.message_id = MessageIdOf(m.hash);
  m.unread = record.mark == 1;
  m.body = MailBody(contents);
  return m;
}

std::string MailHeaders(const ExportMail& m, bool status) {
  std::string h;
  h += HeaderLine("From", MailboxOf(m.call.view()));
  h += HeaderLine("To", MailboxOf(m.board.view()));
  h += HeaderLine("Subject", Cp437ToUtf8(m.subject.view()));
  h += HeaderLine("Date", Rfc5322Date(m.moment));
  h += HeaderLine("Message-ID", m.message_id);
  h += HeaderLine("X-VELK-Board", Cp437ToUtf8(m.board.view()));
  h += HeaderLine("X-VELK-File", Cp437ToUtf8(m.file_name.view()));
  h += "MIME-Version: 1.0\n";
  h += "Content-Type: text/plain; charset=utf-8\n";
  h += "Content-Transfer-Encoding: 8bit\n";
  if (status && !m.unread) h += "Status: RO\n";
  h += "\n";
  return h;
}

}  // namespace velk
