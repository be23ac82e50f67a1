// mbox, Maildir and JSON Lines folders.
#include "export/mail_folders.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/mail_files.h"
#include "platform/store_files.h"

namespace velk {
namespace {

constexpr size_t kFlushBytes = 1 << 20;  // appended in pieces of about this
constexpr size_t kHeadBytes = 64 * 1024;  // read of a foreign Maildir file
constexpr std::string_view kOwnSuffix = ".velk";

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Calls f(line) for each line of text (without its LF) until f gives false.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    if (!f(text.substr(at, nl - at), at)) return;
    at = nl + 1;
  }
}

bool IsFromLine(std::string_view line) { return line.substr(0, 5) == "From "; }

// mboxrd: a line that is "From " after any number of ">" gets one more.
bool NeedsQuote(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == '>') ++i;
  return line.substr(i, 5) == "From ";
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

// "<time>.<16 hex>.velk" (the part before ":2,..."): the hash, or "".
std::string OwnMaildirHash(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) name = name.substr(0, colon);
  if (name.size() < kOwnSuffix.size() || name.substr(name.size() - kOwnSuffix.size()) != kOwnSuffix) return "";
  name.remove_suffix(kOwnSuffix.size());
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return "";
  for (size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return "";
  }
  const std::string_view hash = name.substr(dot + 1);
  if (hash.size() != 16) return "";
  for (char c : hash) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
  }
  return std::string(hash);
}

// An mbox or a JSON Lines file, appended to under the locks.
class AppendedFolder : public MailFolder {
 public:
  AppendedFolder(ExportFormat format, std::string target, std::string name, int wait_ms)
      : format_(format), target_(std::move(target)), name_(std::move(name)), wait_ms_(wait_ms) {}

  int Open(std::string* where) override {
    int e = dir_.Open(target_);
    if (e != 0) {
      *where = target_;
      return e;
    }
    e = file_.Open(dir_, name_, wait_ms_);
    if (e != 0) {
      *where = file_.failed_at();
      return e;
    }
    std::string all;
    e = file_.ReadAll(all);
    if (e != 0) {
      *where = dir_.PathOf(name_);
      return e;
    }
    if (format_ == ExportFormat::kMbox) {
      MboxMessageIds(all, ids_);
      // The next mail's separator line follows an empty line.
      if (!all.empty() && all.back() != '\n') {
        pending_ = "\n\n";
      } else if (all.size() >= 2 && all[all.size() - 2] != '\n') {
        pending_ = "\n";
      }
    } else {
      JsonMessageIds(all, ids_);
      if (!all.empty() && all.back() != '\n') pending_ = "\n";
    }
    return dos::kOk;
  }

  int Add(const ExportMail& mail, std::string* where) override {
    pending_ += format_ == ExportFormat::kMbox ? MboxEntry(mail) : JsonLine(mail);
    ids_.insert(mail.message_id);
    added_ = true;
    ++kept_;
    return pending_.size() >= kFlushBytes ? Flush(where) : dos::kOk;
  }

  int Close(std::string* where) override {
    int e = added_ ? Flush(where) : dos::kOk;
    const int c = file_.Commit();
    if (e == 0 && c != 0) {
      *where = dir_.PathOf(name_);
      e = c;
    }
    if (e != 0) kept_ = 0;  // cut back to what the file held
    return e;
  }

 private:
  int Flush(std::string* where) {
    const int e = file_.Append(pending_);
    pending_.clear();
    if (e != 0) *where = dir_.PathOf(name_);
    return e;
  }

  ExportFormat format_;
  std::string target_;
  std::string name_;
  int wait_ms_;
  Directory dir_;
  LockedMailFile file_;
  std::string pending_;
  bool added_ = false;
};

class MaildirFolder : public MailFolder {
 public:
  MaildirFolder(std::string target, std::string name) : target_(std::move(target)), name_(std::move(name)) {}

  int Open(std::string* where) override {
    const std::string dir = target_ + "/" + name_;
    Directory* subs[] = {&tmp_, &new_, &cur_};
    const char* names[] = {"tmp", "new", "cur"};
    for (int k = 0; k < 3; ++k) {
      const std::string d = dir + "/" + names[k];
      int e = MakeHostDirectories(d, 0700);
      // The folder and its parts are directories of their own, no links.
      if (e == 0 && !board_.IsOpen()) e = OpenBelowTarget();
      if (e == 0) e = subs[k]->OpenBelow(board_, names[k]);
      if (e != 0) {
        *where = d;
        return e;
      }
    }
    std::string head;
    for (const Directory* d : {&new_, &cur_}) {
      for (const std::string& name : d->Names()) {
        const std::string own = OwnMaildirHash(name);
        if (!own.empty()) {
          ids_.insert(MessageIdOf(own));
          continue;
        }
        if (name[0] == '.') continue;
        if (ReadWholeFile(*d, name, head, nullptr, kHeadBytes) != 0) continue;
        std::string id = HeaderMessageId(head);
        if (!id.empty()) ids_.insert(std::move(id));
      }
    }
    return dos::kOk;
  }

  int Add(const ExportMail& mail, std::string* where) override {
    const std::string name = std::to_string(mail.moment.unix_time) + "." + mail.hash + std::string(kOwnSuffix);
    const std::string tmp = name + "." + std::to_string(OwnProcessId());
    const Directory& to = mail.unread ? new_ : cur_;
    const std::string final_name = mail.unread ? name : name + ":2,S";
    const int e = DeliverFile(tmp_, tmp, to, final_name, MaildirFileText(mail));
    if (e != 0) {
      *where = to.PathOf(final_name);
      return e;
    }
    ids_.insert(mail.message_id);
    ++kept_;
    return dos::kOk;
  }

  int Close(std::string*) override { return dos::kOk; }

 private:
  int OpenBelowTarget() {
    Directory target;
    const int e = target.Open(target_);
    return e != 0 ? e : board_.OpenBelow(target, name_);
  }

  std::string target_;
  std::string name_;
  Directory board_, tmp_, new_, cur_;
};

}  // namespace

std::optional<ExportFormat> ExportFormatNamed(std::string_view word) {
  if (StartsWithNoCase(word, "MBOX") && word.size() == 4) return ExportFormat::kMbox;
  if (StartsWithNoCase(word, "MAILDIR") && word.size() == 7) return ExportFormat::kMaildir;
  if (StartsWithNoCase(word, "JSON") && word.size() == 4) return ExportFormat::kJson;
  return std::nullopt;
}

std::unique_ptr<MailFolder> MakeMailFolder(ExportFormat format, const std::string& target_host,
                                           std::string_view board, int lock_wait_ms) {
  const std::string base = HostNameFromCp437(board);
  switch (format) {
    case ExportFormat::kMbox:
      return std::make_unique<AppendedFolder>(format, target_host, base + ".mbox", lock_wait_ms);
    case ExportFormat::kJson:
      return std::make_unique<AppendedFolder>(format, target_host, base + ".jsonl", lock_wait_ms);
    case ExportFormat::kMaildir:
      break;
  }
  return std::make_unique<MaildirFolder>(target_host, base);
}

std::string MboxEntry(const ExportMail& mail) {
  std::string out = "From " + AddressOf(mail.call.view()) + " " + AscTime(mail.moment) + "\n";
  out += MailHeaders(mail, /*status=*/true);
  ForEachLine(mail.body, [&](std::string_view line, size_t) {
    if (NeedsQuote(line)) out.push_back('>');
    out.append(line);
    out.push_back('\n');
    return true;
  });
  out.push_back('\n');
  return out;
}

std::string MaildirFileText(const ExportMail& mail) { return MailHeaders(mail, /*status=*/false) + mail.body; }

std::string JsonLine(const ExportMail& mail) {
  std::string out = "{\"message_id\":" + JsonString(mail.message_id);
  out += ",\"board\":" + JsonString(Cp437ToUtf8(mail.board.view()));
  out += ",\"file\":" + JsonString(Cp437ToUtf8(mail.file_name.view()));
  out += ",\"call\":" + JsonString(Cp437ToUtf8(mail.call.view()));
  out += ",\"subject\":" + JsonString(Cp437ToUtf8(mail.subject.view()));
  out += ",\"date\":" + JsonString(IsoDate(mail.moment));
  out += ",\"unread\":" + std::string(mail.unread ? "true" : "false");
  out += ",\"body\":" + JsonString(mail.body);
  return out + "}\n";
}

std::string HeaderMessageId(std::string_view mail) {
  std::string id;
  bool want_continuation = false;
  ForEachLine(mail, [&](std::string_view line, size_t) {
    if (line.empty() || line == "\r") return false;  // the end of the headers
    if (want_continuation) {
      if (line[0] == ' ' || line[0] == '\t') id = std::string(TrimBlanks(line));
      return false;
    }
    if (StartsWithNoCase(line, "Message-ID:")) {
      const std::string_view v = TrimBlanks(line.substr(11));
      if (!v.empty()) {
        id = std::string(v);
        return false;
      }
      want_continuation = true;
    }
    return true;
  });
  return id;
}

void MboxMessageIds(std::string_view mbox, std::unordered_set<std::string>& ids) {
  bool previous_empty = true;
  ForEachLine(mbox, [&](std::string_view line, size_t at) {
    if (previous_empty && IsFromLine(line)) {
      std::string id = HeaderMessageId(mbox.substr(std::min(at + line.size() + 1, mbox.size())));
      if (!id.empty()) ids.insert(std::move(id));
    }
    previous_empty = line.empty();
    return true;
  });
}

void JsonMessageIds(std::string_view lines, std::unordered_set<std::string>& ids) {
  constexpr std::string_view kKey = "\"message_id\"";
  ForEachLine(lines, [&](std::string_view line, size_t) {
    size_t at = line.find(kKey);
    if (at == std::string_view::npos) return true;
    at += kKey.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == ':')) ++at;
    if (at >= line.size() || line[at] != '"') return true;
    const size_t end = line.find('"', at + 1);
    if (end != std::string_view::npos) ids.insert(std::string(line.substr(at + 1, end - at - 1)));
    return true;
  });
}

}  // namespace velk
