// A temporary directory tree for the file-layer tests: made fresh per
// test, removed with everything in it at the end, and handed to a
// FileSystem as drive C.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"

namespace velk::testing {

class TempTree {
 public:
  TempTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velk-test-XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) {
      std::error_code ec;
      path_ = std::filesystem::canonical(tmpl, ec).string();
      if (ec) path_ = tmpl;
    }
  }
  ~TempTree() {
    if (path_.empty()) return;
    std::error_code ec;
    // Directories made read-only by a test must be writable to be emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec)) chmod(it->path().c_str(), 0755);
    }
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
    std::ifstream in(At(rel), std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& rel) const {
    struct stat st {};
    return lstat(At(rel).c_str(), &st) == 0;
  }

 private:
  std::string path_;
};

}  // namespace velk::testing
