// A temporary directory tree for the tests: made fresh per test, removed
// with everything in it at the end, and handed to a FileSystem as drive C;
// and the few looks at host files every fixture takes (a file's bytes, a
// directory's names).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace velk::testing {

/// Reads a host file into *bytes; false when it cannot be opened.
inline bool ReadHostFileInto(const std::filesystem::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *bytes = ss.str();
  return true;
}

/// The bytes of a host file ("" when it cannot be opened).
inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::string bytes;
  ReadHostFileInto(path, &bytes);
  return bytes;
}

/// The names in a host directory, sorted (hidden ones too; none when it
/// cannot be read).
inline std::vector<std::string> ListNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TempTree {
 public:
  /// A fresh directory <prefix>-XXXXXX in $TMPDIR (else /tmp); path() is
  /// empty when none could be made.
  explicit TempTree(const std::string& prefix = "velk-test") {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) {
      std::error_code ec;
      path_ = std::filesystem::canonical(tmpl, ec).string();
      if (ec) path_ = tmpl;
    }
  }
  ~TempTree() {
    if (path_.empty() || kept_) return;
    Clear();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& path() const { return path_; }
  /// Host path of a relative host name ("a/b.txt").
  std::string At(const std::string& rel) const { return path_ + "/" + rel; }
  /// The environment that makes this tree drive C.
  Environment Env() const { return {{"VELK_DRIVE_C", path_}}; }

  /// Makes a directory (and its parents) below the tree.
  void Dir(const std::string& rel) const { std::filesystem::create_directories(At(rel)); }
  /// Writes a file below the tree (its directory made as needed).
  void File(const std::string& rel, const std::string& bytes = "") const {
    std::filesystem::path p(At(rel));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  /// The bytes of a file below the tree ("<missing>" when there is none).
  std::string Read(const std::string& rel) const {
    std::string bytes;
    return ReadHostFileInto(At(rel), &bytes) ? bytes : "<missing>";
  }
  /// The names in a directory below the tree, sorted (hidden ones too).
  std::vector<std::string> List(const std::string& rel) const { return ListNames(At(rel)); }
  bool Exists(const std::string& rel) const {
    struct stat st {};
    return lstat(At(rel).c_str(), &st) == 0;
  }

  /// Removes everything below the root, whatever a test left there.
  /// Directories made read-only are made writable first; a link is
  /// removed, never followed.
  void Clear() const {
    if (path_.empty()) return;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) std::filesystem::remove_all(e.path(), ec);
  }

  /// Leaves the tree on disk at the end (a benchmark's --keep).
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace velk::testing
