// Directory listings (find first/next) and packed DOS date-times.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/files.h"

namespace velk {

// ---- DOS date-time --------------------------------------------------------

uint32_t PackDosDateTime(const DosDateTime& t) {
  if (t.year < 1980) return PackDosDateTime(DosDateTime{});
  if (t.year > 2107) return PackDosDateTime(DosDateTime{2107, 12, 31, 23, 59, 58});
  auto field = [](int v, int lo, int hi) { return static_cast<uint32_t>(std::clamp(v, lo, hi)); };
  return (field(t.year - 1980, 0, 127) << 25) | (field(t.month, 1, 12) << 21) |
         (field(t.day, 1, 31) << 16) | (field(t.hour, 0, 23) << 11) |
         (field(t.minute, 0, 59) << 5) | field(t.second / 2, 0, 29);
}

DosDateTime UnpackDosTime(uint32_t packed) {
  DosDateTime t;
  t.year = 1980 + static_cast<int>(packed >> 25);
  t.month = static_cast<int>((packed >> 21) & 0x0F);
  t.day = static_cast<int>((packed >> 16) & 0x1F);
  t.hour = static_cast<int>((packed >> 11) & 0x1F);
  t.minute = static_cast<int>((packed >> 5) & 0x3F);
  t.second = static_cast<int>(packed & 0x1F) * 2;
  return t;
}

uint32_t PackDosTime(int64_t unix_time) {
  const time_t t = static_cast<time_t>(unix_time);
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr) {
    return unix_time < 0 ? PackDosDateTime(DosDateTime{})
                         : PackDosDateTime(DosDateTime{2107, 12, 31, 23, 59, 58});
  }
  return PackDosDateTime(DosDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                     tm.tm_min, tm.tm_sec});
}

// ---- listings -------------------------------------------------------------

namespace {

// The DOS attributes of a host entry (stat st of it; name its CP437 name).
uint8_t AttributesOf(const std::string& host_path, const struct stat& st, std::string_view name) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= attr::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    a |= attr::kArchive;
  } else {
    a |= attr::kSystem;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= attr::kHidden;
  if ((st.st_mode & 0222) == 0 ||
      (access(host_path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS))) {
    a |= attr::kReadOnly;
  }
  return a;
}

// The DOS filter: hidden, system and directory entries only when asked.
bool Passes(uint8_t entry_attr, uint8_t wanted) {
  constexpr uint8_t kSpecial = attr::kHidden | attr::kSystem | attr::kDirectory;
  return (entry_attr & kSpecial & ~wanted) == 0;
}

DirEntry MakeEntry(const std::string& host_path, const struct stat& st, std::string name) {
  DirEntry e;
  e.attr = AttributesOf(host_path, st, name);
  e.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  e.time = PackDosTime(static_cast<int64_t>(st.st_mtime));
  e.name = std::move(name);
  return e;
}

}  // namespace

std::vector<DirEntry> FindFiles(const FileSystem& fs, std::string_view dos_pattern,
                                uint8_t attributes, int* error) {
  int err_local = 0;
  int& err = error != nullptr ? *error : err_local;
  std::vector<DirEntry> found;

  // The directory part: up to the last separator or the drive colon.
  size_t cut = dos_pattern.find_last_of("\\/");
  if (cut == std::string_view::npos && dos_pattern.size() >= 2 && dos_pattern[1] == ':') cut = 1;
  std::string_view dir = cut == std::string_view::npos ? std::string_view{}
                                                       : dos_pattern.substr(0, cut + 1);
  std::string_view pattern =
      cut == std::string_view::npos ? dos_pattern : dos_pattern.substr(cut + 1);

  int path_err = 0;
  std::optional<std::string> host_dir = fs.HostPath(dir, &path_err);
  if (!host_dir) {
    err = path_err;
    return found;
  }
  DIR* d = opendir(host_dir->c_str());
  if (d == nullptr) {
    err = (errno == EACCES || errno == EPERM) ? dos::kAccessDenied : dos::kPathNotFound;
    return found;
  }
  struct Host {
    std::string cp437;
    std::string host;
  };
  std::vector<Host> names;
  while (struct dirent* e = readdir(d)) {
    std::string_view host(e->d_name);
    if (host == "." || host == "..") continue;
    names.push_back({Cp437NameFromHost(host), std::string(host)});
  }
  closedir(d);
  std::sort(names.begin(), names.end(),
            [](const Host& a, const Host& b) { return a.cp437 < b.cp437; });

  auto root = fs.DriveRoot(fs.Split(dir).drive);
  const bool is_root = root && *root == *host_dir;
  if (!pattern.empty() && (attributes & attr::kDirectory) != 0 && !is_root) {
    for (const char* dots : {".", ".."}) {
      if (!WildcardMatch(pattern, dots)) continue;
      std::string path = *host_dir + "/" + dots;
      struct stat st {};
      if (stat(path.c_str(), &st) != 0) continue;
      found.push_back(MakeEntry(path, st, dots));
    }
  }
  if (!pattern.empty()) {
    for (Host& n : names) {
      if (!WildcardMatch(pattern, n.cp437)) continue;
      std::string path = *host_dir == "/" ? "/" + n.host : *host_dir + "/" + n.host;
      struct stat st {};
      // A dangling link keeps its lstat figures: neither file nor directory.
      if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
      DirEntry entry = MakeEntry(path, st, std::move(n.cp437));
      if (!Passes(entry.attr, attributes)) continue;
      found.push_back(std::move(entry));
    }
  }
  if (!found.empty()) {
    err = dos::kOk;
  } else {
    err = HasWildcards(pattern) ? dos::kNoMoreFiles : dos::kFileNotFound;
  }
  return found;
}

}  // namespace velk
