// Fuzzes code extraction: any bytes as a stored message scanned for coder
// blocks, with the fixed VELK.CFG's two coders and any CODE blocks the
// input adds (identifying and further patterns, name, part and total
// patterns, file name templates, end lines, increment and end modes).
// CODEPATH already holds a file and a directory at names a block may want.
// After the scan every file written must lie directly in CODEPATH as a
// regular file of CR LF lines, every new or changed file there must be one
// the extractor says it wrote, the directory and the message untouched,
// the heap's books balanced, every window closed, and nothing written
// outside the installation's directories.  A fatal end (a table over its
// limit, a block whose file cannot be created) is a proper outcome; a
// run-time error on the healthy sandbox, an exception or a sanitizer
// report is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "code/code_extraction.h"
#include "fuzz/fuzz_world.h"

namespace {

using velk::fuzz::Installation;
using velk::fuzz::Sandbox;

// Input layout: [configuration length, 2 bytes LE] more VELK.CFG lines,
// the rest the message.

const std::string kOldFile = "ALT.UUE";     // a file from an earlier extraction
const std::string kOldDirectory = "HALT.UUE";  // a directory where a file could go
constexpr std::string_view kOldText = "begin 644 alt.uue\r\nend\r\n";

// Lines, each ended by CR LF, and no other CR or LF.
bool CrLfLines(const std::string& text) {
  size_t lfs = 0, pairs = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') ++lfs;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\r') ++pairs;
  }
  return lfs == pairs && (text.empty() || text.ends_with("\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view bytes = velk::fuzz::Bytes(data + 2, size - 2);
  const size_t config_size = std::min<size_t>(data[0] | size_t{data[1]} << 8, bytes.size());
  const std::string_view more_config = bytes.substr(0, config_size);
  const std::string_view message = bytes.substr(config_size);

  Installation inst;
  const Sandbox& box = inst.box;
  const std::string code_dir = velk::fuzz::kCodeDir;
  const std::string message_rel = std::string(velk::fuzz::kMailDir) + "/BIN/BIN.001";
  box.File(message_rel, message);
  box.File(code_dir + "/" + kOldFile, kOldText);
  box.Dir(code_dir + "/" + kOldDirectory);
  if (!inst.ReadConfiguration("\r\n" + std::string(more_config))) return 0;

  const int64_t free_before = inst.heap.FreeBytes();
  const size_t depth_before = inst.ui.windows.Depth();
  std::vector<velk::PString> written;
  const velk::fuzz::RunEnd end = velk::fuzz::Run([&] {
    velk::CodeExtractor extractor(inst.ui, inst.fs, inst.config.definitions.CodeTable, inst.scanner);
    extractor.ExtractCodes(velk::PString(velk::fuzz::kGenPath) + "BIN\\BIN.001");
    written = extractor.written();
  });
  velk::fuzz::CheckNothingOutside(box);
  FUZZ_CHECK(box.Read(message_rel) == message);
  FUZZ_CHECK(std::filesystem::is_directory(box.At(code_dir + "/" + kOldDirectory)));
  if (end.ended) {
    FUZZ_CHECK(end.kind == velk::EndKind::kFatal);
    return 0;
  }
  FUZZ_CHECK(inst.heap.FreeBytes() == free_before);
  FUZZ_CHECK(inst.ui.windows.Depth() == depth_before);

  // Every file written: a name directly in CODEPATH, there as CR LF lines.
  // The list keeps a path in a PString, so a path longer than that holds
  // is cut there (the file has its whole name): such a name stands for
  // every file it begins.
  struct Written {
    std::string name;  // CP437
    bool cut = false;
  };
  std::vector<Written> names;
  const std::string prefix = velk::fuzz::kCodePath;
  for (const velk::PString& path : written) {
    FUZZ_CHECK(path.view().starts_with(prefix));
    const std::string name = path.str().substr(prefix.size());
    FUZZ_CHECK(!name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "." && name != "..");
    names.push_back({name, path.size() == velk::PString::kCapacity});
  }
  // Upper and lower case name the same file.
  auto names_file = [](const Written& w, const std::string& host) {
    const std::string file = velk::Cp437NameFromHost(host);
    if (w.cut && file.size() > w.name.size()) {
      return velk::NamesEqualNoCase(std::string_view(file).substr(0, w.name.size()), w.name);
    }
    return velk::NamesEqualNoCase(file, w.name);
  };
  const std::map<std::string, std::string> files = box.FilesIn(code_dir);
  for (const auto& file : files) {
    const std::string& host = file.first;
    const std::string& text = file.second;
    if (host == kOldFile && text == kOldText) continue;  // left as it was
    const bool named =
        std::any_of(names.begin(), names.end(), [&](const Written& w) { return names_file(w, host); });
    if (!named) std::fprintf(stderr, "%s in CODEPATH was not written by the extractor\n", host.c_str());
    FUZZ_CHECK(named);
    FUZZ_CHECK(CrLfLines(text));
  }
  for (const Written& w : names) {
    const bool there =
        std::any_of(files.begin(), files.end(), [&](const auto& f) { return names_file(w, f.first); });
    FUZZ_CHECK(there);
  }
  return 0;
}
