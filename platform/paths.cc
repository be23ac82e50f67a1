// Drives, DOS paths and their host paths, the name rule, wildcards, safe
// names and the one errno mapping.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/name_match.h"

extern char** environ;

namespace velk {

// ---- errors ---------------------------------------------------------------

namespace {

bool IsDirectory(const std::string& host_path) {
  struct stat st {};
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostParent(std::string_view host_path) {
  while (host_path.size() > 1 && host_path.back() == '/') host_path.remove_suffix(1);
  size_t slash = host_path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(host_path.substr(0, slash));
}

}  // namespace

int DosErrorFromErrno(int err, int fallback, std::string_view host_path) {
  if (fallback == 0) fallback = dos::kAccessDenied;
  switch (err) {
    case 0:
      return dos::kOk;
    case ENOENT:
      if (!host_path.empty() && !IsDirectory(HostParent(host_path))) return dos::kPathNotFound;
      return dos::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case ETXTBSY:
    case EBUSY:
      return dos::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case EBADF:
      return dos::kInvalidHandle;
    case EROFS:
      return dos::kWriteProtected;
    case EXDEV:
      return dos::kNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos::kWriteError;
    default:
      return fallback;
  }
}

Environment ProcessEnvironment() {
  Environment env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  return env;
}

// ---- names ----------------------------------------------------------------

namespace {

// Bytes that "%HH" stands for: those a host name may need escaped.
bool Escapable(unsigned v) { return (v >= 0x01 && v <= 0x1F) || v == 0x25 || v >= 0x7F; }

int UpperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte an escape "%HH" at s[i] stands for, or -1 when there is none.
int EscapeAt(std::string_view s, size_t i) {
  if (s[i] != '%' || i + 2 >= s.size()) return -1;
  int hi = UpperHexValue(s[i + 1]);
  int lo = UpperHexValue(s[i + 2]);
  if (hi < 0 || lo < 0) return -1;
  unsigned v = static_cast<unsigned>(hi * 16 + lo);
  return Escapable(v) ? static_cast<int>(v) : -1;
}

void AppendEscape(std::string& out, uint8_t b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0x0F]);
}

}  // namespace

std::string HostNameFromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (size_t i = 0; i < cp437.size(); ++i) {
    const auto c = static_cast<uint8_t>(cp437[i]);
    int escaped = EscapeAt(cp437, i);
    if (escaped >= 0) {
      out.push_back(static_cast<char>(escaped));
      i += 2;
    } else if (c == 0) {
      out += "%00";
    } else if (c == '/') {
      out += "%2F";
    } else {
      AppendUtf8(out, Cp437ToUnicode(c));
    }
  }
  return out;
}

std::string Cp437NameFromHost(std::string_view host) {
  std::string out;
  out.reserve(host.size());
  size_t pos = 0;
  while (pos < host.size()) {
    if (host[pos] == '%') {
      // Written as "%25" only where it would otherwise read as an escape.
      if (EscapeAt(host, pos) >= 0) {
        out += "%25";
      } else {
        out.push_back('%');
      }
      ++pos;
      continue;
    }
    const size_t start = pos;
    const int32_t cp = DecodeUtf8(host, &pos);
    if (cp >= 0x20 && cp != 0x7F) {
      const int c = UnicodeToCp437(static_cast<char32_t>(cp));
      if (c >= 0) {
        out.push_back(static_cast<char>(c));
        continue;
      }
    }
    for (size_t k = start; k < pos; ++k) AppendEscape(out, static_cast<uint8_t>(host[k]));
  }
  return out;
}

std::string Cp437PathFromHost(std::string_view host_path) {
  std::string out;
  size_t at = 0;
  while (true) {
    size_t slash = host_path.find('/', at);
    std::string_view name = host_path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    out += Cp437NameFromHost(name);
    if (slash == std::string_view::npos) break;
    out.push_back('/');
    at = slash + 1;
  }
  return out;
}

char FoldNameChar(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  switch (c) {
    case 0x84: return '\x8E';  // a umlaut
    case 0x94: return '\x99';  // o umlaut
    case 0x81: return '\x9A';  // u umlaut
    case 0x82: return '\x90';  // e acute
    case 0x86: return '\x8F';  // a ring
    case 0x91: return '\x92';  // ae
    case 0x87: return '\x80';  // c cedilla
    case 0xA4: return '\xA5';  // n tilde
    default: return ch;
  }
}

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldNameChar(a[i]) != FoldNameChar(b[i])) return false;
  }
  return true;
}

std::optional<std::string> FoldedMatch(DIR* d, std::string_view cp437_name) {
  std::optional<std::string> best;
  while (struct dirent* e = readdir(d)) {
    std::string_view host(e->d_name);
    if (host == "." || host == "..") continue;
    if (!NamesEqualNoCase(Cp437NameFromHost(host), cp437_name)) continue;
    if (!best || host < *best) best = std::string(host);
  }
  return best;
}

// ---- wildcards and safe names ---------------------------------------------

namespace {

void SplitExtension(std::string_view s, std::string_view* base, std::string_view* ext) {
  size_t dot = s.rfind('.');
  if (s == "." || s == ".." || dot == std::string_view::npos) {
    *base = s;
    *ext = {};
    return;
  }
  *base = s.substr(0, dot);
  *ext = s.substr(dot + 1);
}

bool MatchPart(std::string_view pattern, std::string_view name) {
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    const char pc = pattern[i];
    if (pc == '*') return true;
    if (i >= name.size()) {
      if (pc == '?') continue;  // "?" also matches the end of the part
      return false;
    }
    if (pc == '?') continue;
    if (FoldNameChar(pc) != FoldNameChar(name[i])) return false;
  }
  return name.size() <= pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  SplitExtension(pattern, &pb, &pe);
  SplitExtension(name, &nb, &ne);
  return MatchPart(pb, nb) && MatchPart(pe, ne);
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

std::string SafeFileName(std::string_view name, size_t max_length) {
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    if (ch == '\\' || ch == '/' || ch == ':' || ch == '*' || ch == '?') continue;
    out.push_back(ch);
  }
  size_t lead = 0;
  while (lead < out.size() && (out[lead] == '.' || out[lead] == ' ')) ++lead;
  out.erase(0, lead);
  if (out.size() > max_length) out.resize(max_length);
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out;
}

// ---- drives and paths -----------------------------------------------------

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperDrive(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out += name;
  return out;
}

// A drive's host directory: absolute, canonical where it exists, without
// a trailing "/" (except "/" itself).
std::string NormalizeRoot(std::string root, const std::string& host_cwd) {
  if (root.empty() || root[0] != '/') root = JoinHost(host_cwd.empty() ? "/" : host_cwd, root);
  char buf[PATH_MAX];
  if (realpath(root.c_str(), buf) != nullptr) root = buf;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string CurrentHostDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return "/";
  return buf;
}

// The components below root that host_path names, or nullopt when it does
// not lie below root.  Lexical: "." skipped, ".." folded.
std::optional<std::vector<std::string>> HostComponentsBelow(const std::string& root,
                                                            std::string_view host_path) {
  std::string_view rest;
  if (root == "/") {
    if (host_path.empty() || host_path[0] != '/') return std::nullopt;
    rest = host_path.substr(1);
  } else {
    if (host_path.substr(0, root.size()) != root) return std::nullopt;
    rest = host_path.substr(root.size());
    if (!rest.empty() && rest[0] != '/') return std::nullopt;
  }
  std::vector<std::string> comps;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t slash = rest.find('/', at);
    if (slash == std::string_view::npos) slash = rest.size();
    std::string_view name = rest.substr(at, slash - at);
    at = slash + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    comps.emplace_back(name);
  }
  return comps;
}

std::string DosDirectory(const std::vector<std::string>& comps) {
  std::string out = "\\";
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += comps[i];
  }
  return out;
}

// The host name in dir that CP437 name `name` stands for: the exact form
// when it exists, otherwise the first (in byte order) entry whose CP437
// name equals it without regard to case.  nullopt when there is none.
std::optional<std::string> MatchInDirectory(const std::string& dir, std::string_view name) {
  std::string exact = HostNameFromCp437(name);
  struct stat st {};
  if (lstat(JoinHost(dir, exact).c_str(), &st) == 0) return exact;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best = FoldedMatch(d, name);
  closedir(d);
  return best;
}

// The host path of the components below root; *all_exist tells whether
// every one was found.  host_names receives the names used.
std::string ResolveBelow(const std::string& root, const std::vector<std::string>& comps,
                         bool* all_exist, std::vector<std::string>* host_names) {
  std::string host = root;
  bool exists = true;
  for (const std::string& comp : comps) {
    std::string name;
    if (exists) {
      if (auto m = MatchInDirectory(host, comp)) {
        name = *m;
      } else {
        exists = false;
      }
    }
    if (!exists) name = HostNameFromCp437(comp);
    if (host_names != nullptr) host_names->push_back(name);
    host = JoinHost(host, name);
  }
  if (all_exist != nullptr) *all_exist = exists;
  return host;
}

}  // namespace

std::string MatchHostPathNoCase(std::string_view host_path) {
  if (host_path.empty()) return {};
  const bool absolute = host_path[0] == '/';
  std::string dir = absolute ? "/" : ".";
  std::string out = absolute ? "/" : "";
  bool exists = true;
  size_t at = 0;
  while (at <= host_path.size()) {
    size_t slash = host_path.find('/', at);
    if (slash == std::string_view::npos) slash = host_path.size();
    std::string_view name = host_path.substr(at, slash - at);
    const bool last = slash == host_path.size();
    at = slash + 1;
    if (name.empty()) continue;
    std::string host(name);
    if (exists && name != "." && name != "..") {
      // The name rule is lossless, so the exact host name is tried first.
      if (auto m = MatchInDirectory(dir, Cp437NameFromHost(name))) {
        host = *m;
      } else {
        exists = false;
      }
    }
    dir = JoinHost(dir, host);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out += host;
    if (last) break;
  }
  if (host_path.size() > 1 && host_path.back() == '/' && out.back() != '/') out.push_back('/');
  return out;
}

FileSystem::FileSystem(Environment env) : FileSystem(std::move(env), CurrentHostDirectory()) {}

FileSystem::FileSystem(Environment env, const std::string& host_cwd) {
  for (char d = 'A'; d <= 'Z'; ++d) {
    auto it = env.find(std::string("VELK_DRIVE_") + d);
    std::string root;
    if (it != env.end() && !it->second.empty()) {
      root = it->second;
    } else if (d == 'C') {
      root = "/";
    } else {
      continue;
    }
    roots_[d] = NormalizeRoot(root, host_cwd);
    cwd_[d] = "\\";
  }
  drive_ = 'C';
  std::string cwd = host_cwd;
  char buf[PATH_MAX];
  if (realpath(host_cwd.c_str(), buf) != nullptr) cwd = buf;
  if (auto comps = HostComponentsBelow(roots_['C'], cwd)) {
    std::vector<std::string> names;
    for (const std::string& c : *comps) names.push_back(Cp437NameFromHost(c));
    cwd_['C'] = DosDirectory(names);
  }
}

std::optional<std::string> FileSystem::DriveRoot(char d) const {
  auto it = roots_.find(UpperDrive(d));
  if (it == roots_.end()) return std::nullopt;
  return it->second;
}

bool FileSystem::SetCurrentDrive(char d) {
  d = UpperDrive(d);
  auto it = roots_.find(d);
  if (it == roots_.end() || !IsDirectory(it->second)) return false;
  drive_ = d;
  return true;
}

std::string FileSystem::CurrentDirectory() const {
  auto it = cwd_.find(drive_);
  return std::string(1, drive_) + ":" + (it == cwd_.end() ? std::string("\\") : it->second);
}

FileSystem::Parts FileSystem::Split(std::string_view s) const {
  Parts p;
  p.drive = drive_;
  if (s.size() >= 2 && s[1] == ':' && IsDriveLetter(s[0])) {
    p.drive = UpperDrive(s[0]);
    s.remove_prefix(2);
  }
  auto add = [&p](std::string_view text) {
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = at;
      while (end < text.size() && !IsSeparator(text[end])) ++end;
      std::string_view name = text.substr(at, end - at);
      at = end + 1;
      if (name.empty() || name == ".") continue;
      if (name == "..") {
        if (!p.components.empty()) p.components.pop_back();
        continue;
      }
      p.components.emplace_back(name);
    }
  };
  if (s.empty() || !IsSeparator(s[0])) {
    auto it = cwd_.find(p.drive);
    if (it != cwd_.end()) add(it->second);
  }
  add(s);
  p.trailing_separator = !s.empty() && IsSeparator(s.back()) && !p.components.empty();
  return p;
}

std::string FileSystem::ExpandName(std::string_view dos_path) const {
  Parts p = Split(dos_path);
  std::string out(1, p.drive);
  out += ":";
  out += DosDirectory(p.components);
  if (p.trailing_separator) out.push_back('\\');
  return out;
}

std::optional<std::string> FileSystem::HostPath(std::string_view dos_path, int* error) const {
  Parts p = Split(dos_path);
  auto root = roots_.find(p.drive);
  if (root == roots_.end()) {
    if (error != nullptr) *error = dos::kInvalidDrive;
    return std::nullopt;
  }
  if (error != nullptr) *error = dos::kOk;
  return ResolveBelow(root->second, p.components, nullptr, nullptr);
}

int FileSystem::ChangeDirectory(std::string_view dos_path) {
  if (dos_path.empty()) return dos::kPathNotFound;
  const bool names_drive = dos_path.size() >= 2 && dos_path[1] == ':' && IsDriveLetter(dos_path[0]);
  Parts p = Split(dos_path);
  auto root = roots_.find(p.drive);
  if (root == roots_.end()) return dos::kInvalidDrive;
  bool all_exist = false;
  std::vector<std::string> host_names;
  std::string host = ResolveBelow(root->second, p.components, &all_exist, &host_names);
  if (!all_exist || !IsDirectory(host)) return dos::kPathNotFound;
  std::vector<std::string> names;
  for (const std::string& h : host_names) names.push_back(Cp437NameFromHost(h));
  cwd_[p.drive] = DosDirectory(names);
  if (names_drive) drive_ = p.drive;
  return dos::kOk;
}

std::optional<std::string> FileSystem::DosPathFromHost(std::string_view host_path) const {
  std::optional<std::string> best;
  size_t best_len = 0;
  for (const auto& [d, root] : roots_) {
    auto comps = HostComponentsBelow(root, host_path);
    if (!comps || (best && root.size() <= best_len)) continue;
    std::vector<std::string> names;
    for (const std::string& c : *comps) names.push_back(Cp437NameFromHost(c));
    best = std::string(1, d) + ":" + DosDirectory(names);
    best_len = root.size();
  }
  return best;
}

}  // namespace velk
