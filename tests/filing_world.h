// Test fixture of the filing tests: the board store's world plus a Filing
// over three mailbox layouts (tests/layouts.h).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "filing/filing.h"
#include "tests/layouts.h"
#include "tests/line_ends.h"
#include "tests/store_screen_world.h"

namespace velk::testing {

struct FilingWorld : ScreenStoreWorld {
  explicit FilingWorld(std::vector<int> keys = {}, int64_t heap_bytes = int64_t{1} << 30)
      : ScreenStoreWorld(heap_bytes, std::move(keys)),
        filing(store, fs, settings, definitions, scanner, ui) {
    definitions.HeaderTable = {NordboxHeader(), MailgateHeader(), PackboxHeader()};
    definitions.PromptTable = {{0, "%M de %[^>]>"}, {0, "QQ0PBX>"}, {1, "QQ0PBX> %[^~]"}};
    months[3] = "MAR M\x84R";
    months[5] = "MAI MAY";
    scanner.SetCallMacro("QQ1ABC");
    dir.Dir("CAPTURES");
  }

  /// A capture file of the given lines (each ended with CR LF).
  void Capture(const std::string& name, const std::vector<std::string>& lines) {
    dir.File("CAPTURES/" + name, CrLf(lines));
  }

  Filing filing;
};

/// What filing left below drive C outside CAPTURES: every file's bytes by
/// its path (the empty lock files left out), the index records with their
/// file times cleared (runs may straddle a second).
inline std::map<std::string, std::string> FiledFiles(const FilingWorld& w) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(w.dir.At(""))) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), w.dir.At("")).string();
    // Lock files hold nothing.
    if (rel.starts_with("CAPTURES/") || rel.ends_with(".Lck")) continue;
    std::string bytes = w.dir.Read(rel);
    if (rel.ends_with(".Dir")) {
      std::vector<IndexRecord> records = DecodeIndexFile(bytes, kMaxIndexRecords);
      for (IndexRecord& r : records) r.file_time = 0;
      bytes = EncodeIndexFile(records);
    }
    out[rel] = bytes;
  }
  return out;
}

}  // namespace velk::testing
