// Test fixture of the filing tests: the board store's world plus a Filing,
// and the definitions of three mailbox layouts.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/store_screen_world.h"
#include "filing/filing.h"

namespace velk::testing {

/// A German one-line header: "QQ2XYZ > ALLE 12.03.94 18:22 3 Zeilen",
/// subject on the next line, prompt "QQ0BOX>" of its own.
inline HeaderDefinition NordboxHeader() {
  HeaderDefinition h;
  h.Name = "NORDBOX";
  h.IdPattern = "%s > %s %s %s %s Zeilen";
  h.BoardPattern = "%s > %s";
  h.SenderPattern = "%s";
  h.TitleLine = 1;
  h.TitlePattern = "Titel: %[^~]";
  h.DatePattern = "%s > %s %s";
  h.DateForm = 0;
  h.ShowLines = 1;
  return h;
}

/// From:/To:/Subject:/Date: on four lines, the board after "To: " up to "@".
inline HeaderDefinition MailgateHeader() {
  HeaderDefinition h;
  h.Name = "MAILGATE";
  h.IdPattern = "From: %s";
  h.MatchLines = {{1, "To: %s"}, {2, "Subject: "}, {3, "Date: %s"}};
  h.BoardLine = 1;
  h.BoardPattern = "To: %[^@]";
  h.SenderPattern = "From: %s";
  h.TitleLine = 2;
  h.TitlePattern = "Subject: %[^~]";
  h.DateLine = 3;
  h.DatePattern = "Date: %s";
  h.DateForm = 3;
  h.ShowLines = 3;
  h.Prompts = {{0, "QQ0GATE>"}};
  return h;
}

/// "Msg #5 in SAT von QQ4GHI am 05-Mar", often on the prompt's own line.
inline HeaderDefinition PackboxHeader() {
  HeaderDefinition h;
  h.Name = "PACKBOX";
  h.IdPattern = "Msg #%s in %s von %s am %s";
  h.BoardPattern = "Msg #%s in %s";
  h.SenderPattern = "Msg #%s in %s von %s";
  h.TitleLine = 1;
  h.TitlePattern = "Betreff: %[^~]";
  h.DatePattern = "Msg #%s in %s von %s am %s";
  h.DateForm = 1;
  h.ShowLines = 0;
  return h;
}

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
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    dir.File("CAPTURES/" + name, text);
  }

  Filing filing;
};

/// The lines joined with CR LF after each.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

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
