// Reading VELK.CFG.
#include "config/config_reader.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "config/config_reader_internal.h"
#include "platform/host_info.h"
#include "platform/program_end.h"
#include "config/text_modes.h"
#include "text/strings.h"

namespace velk {

using namespace config_internal;

namespace {

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpCase(a[i]) != UpCase(b[i])) return false;
  }
  return true;
}

PString Message(std::string_view a, int n, std::string_view b = {}) {
  PString s(a);
  s += FormatNumber(n).view();
  s += b;
  return s;
}

constexpr char kCtrlZ = 26;

}  // namespace

// ---- single rules ----------------------------------------------------------

int32_t ParseSeconds(std::string_view value, int32_t previous) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value.empty() || value.size() > 9) return previous;
  int32_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return previous;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool ParseOnOff(std::string_view value, bool previous) {
  PString up = UpperCase(value);
  bool result = previous;
  bool seen = false;
  if (up.view().find("ON") != std::string_view::npos) {
    result = true;
    seen = true;
  }
  if (up.view().find("OFF") != std::string_view::npos) {
    result = false;
    seen = true;
  }
  return seen ? result : previous;
}

int ColorNumber(std::string_view name) {
  PString up = UpperCase(name);
  for (size_t i = 0; i < kColorNames.size(); ++i) {
    if (up == kColorNames[i]) return static_cast<int>(i);
  }
  return 15;
}

std::string_view QuotedText(std::string_view line) {
  size_t first = line.find('"');
  size_t last = line.rfind('"');
  if (first == std::string_view::npos || first == last) return {};
  return line.substr(first + 1, last - first - 1);
}

// ---- finding the file ------------------------------------------------------

std::vector<std::string> ConfigSearchDirectories(const Environment& env,
                                                 std::string_view exe_dir) {
  auto value = [&env](const char* name) -> std::string {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  std::vector<std::string> dirs;
  std::string home_dir = value("VELK_HOME");
  if (!home_dir.empty()) {
    dirs.push_back(home_dir);
  } else {
    dirs.emplace_back(exe_dir.empty() ? std::string_view(".") : exe_dir);
  }
  if (std::string user = UserConfigDirectory(env); !user.empty()) dirs.push_back(user);
  dirs.emplace_back(".");
  return dirs;
}

std::string UserConfigDirectory(const Environment& env) {
  auto value = [&env](const char* name) -> std::string {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  std::string xdg = value("XDG_CONFIG_HOME");
  std::string home = value("HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/velk";
  if (!home.empty()) return home + "/.config/velk";
  return {};
}

std::optional<std::string> FindFileNoCase(const std::string& dir, std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
  if (ec) return std::nullopt;
  std::vector<std::string> candidates;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (AsciiEqualNoCase(entry, name)) candidates.push_back(entry);
  }
  std::sort(candidates.begin(), candidates.end());
  // An exact match first, then the others in name order.
  std::stable_partition(candidates.begin(), candidates.end(),
                        [&](const std::string& c) { return c == name; });
  std::string prefix = dir.empty() ? std::string(".") : dir;
  if (prefix.back() != '/') prefix.push_back('/');
  for (const std::string& c : candidates) {
    std::string path = prefix + c;
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> FindConfigFile(const Environment& env, std::string_view exe_dir) {
  for (const std::string& dir : ConfigSearchDirectories(env, exe_dir)) {
    if (auto path = FindFileNoCase(dir, kConfigFileName)) return path;
  }
  return std::nullopt;
}

std::string ExecutableDirectory(std::string_view argv0) {
  std::string path = OwnProgramPath();
  if (path.empty()) path.assign(argv0);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ---- the reader ------------------------------------------------------------

ConfigReader::ConfigReader(Configuration& config, ConfigReaderContext context)
    : config_(config), context_(std::move(context)) {
  config_.definitions.PromptTable.clear();
  config_.definitions.HeaderTable.clear();
  config_.definitions.CodeTable.clear();
}

void ConfigReader::ReadText(std::string_view bytes) {
  MemorySource source(bytes);
  LineReader lines(source);
  ReadLines(lines);
}

void ConfigReader::ReadLines(LineReader& lines) {
  PString line;
  PString rest;
  while (!lines.Eof()) {
    lines.ReadTextLine(line);
    bool ended = false;
    if (const size_t z = line.view().find(kCtrlZ); z != std::string_view::npos) {
      if (z == 0) break;
      line.Cut(z);  // what stands before the Ctrl-Z is the last line
      ended = true;
    }
    // Only the first 255 characters of a line count.
    const bool long_line = !ended && lines.Continues();
    for (bool cut = long_line; cut && !ended && !lines.Eof(); cut = lines.Continues()) {
      lines.ReadTextLine(rest);
      ended = rest.view().find(kCtrlZ) != std::string_view::npos;
    }
    ReadLine(line);
    if (long_line && checking()) {
      Error("die Zeile ist l\x84nger als 255 Zeichen: der Rest wird nicht gelesen");
    }
    if (ended) break;
  }
  Finish();
}

int ConfigReader::KeyLineNumber(std::string_view key) const {
  auto it = key_lines_.find(key);
  return it == key_lines_.end() ? 0 : it->second;
}

void ConfigReader::ReadLine(const PString& line) {
  ++line_number_;
  if (!line.empty() && line[0] == '#') return;  // a comment, not even "previous"
  if (checking()) CheckStructure(line);
  if (line == "{") {
    block_header_ = previous_;
    block_header_line_ = previous_line_;
    definition_dropped_ = false;
  } else if (line == "}") {
    block_header_.clear();
  }
  previous_ = line;
  previous_line_ = line_number_;
  if (block_header_.empty()) {
    KeyLine(line);
    return;
  }
  PString keyword = BlockKeyword(block_header_);
  if (keyword == "COLORS") {
    ColorsLine(line);
  } else if (keyword == "MONTHS") {
    MonthsLine(line);
  } else if (keyword == "PROMPTS") {
    PromptsLine(line);
  } else if (keyword == "HEADER") {
    HeaderLine(line);
  } else if (keyword == "CODE") {
    CodeLine(line);
  }
}

void ConfigReader::KeyLine(const PString& line) {
  PString key = UpperCase(FirstWordBeforeBlank(line));
  if (checking()) CheckKeyLine(key, line);
  if (key.empty()) return;
  if (std::find(kKeys.begin(), kKeys.end(), key.view()) != kKeys.end()) key_lines_[key.str()] = line_number_;
  // A program's name and its options are case-sensitive on the host.
  if (key == "EDITORPROGRAM" || key == "PRINTPROGRAM" || key == "PRINTPROGRAM-OPTIONS") {
    ProgramLine(key, PString(QuotedText(line)));
    return;
  }
  PString value = UpperCase(QuotedText(line));
  Settings& s = config_.settings;
  // Names are set right behind a directory key's value: "C:\MAIL" would
  // put board ALLE into C:\MAILALLE, so the separator is added.
  if (FindDirectoryKey(key) != nullptr && !value.empty() &&
      value.view().back() != '\\' && value.view().back() != '/' && value.size() < PString::kCapacity) {
    value = PString(value.str() + "\\");
  }
  if (key == "MYCALL") {
    if (context_.scanner != nullptr) context_.scanner->SetCallMacro(value);
    s.MyCall = PString(value, kMyCallCapacity);
  } else if (key == "INDEXPATH") {
    s.IndexPath = value;
  } else if (key == "GENPATH") {
    // Not cut: the board store refuses a path it cannot hold, naming the key.
    s.GenPath = value;
  } else if (key == "QSOPATH") {
    s.QsoPath = PString(value, kQsoPathCapacity);
  } else if (key == "RESOLOUTION") {
    s.VideoMode = value == "HIGH" ? kModeHighRes : value == "AUTO" ? kModeAuto : kModeColor80;
  } else if (key == "CODEPATH") {
    s.CodePath = value;
  } else if (key == "BEEP") {
    s.BeepOn = ParseOnOff(value, s.BeepOn);
  } else if (key == "DELETE-A") {
    s.DeleteA = ParseOnOff(value, s.DeleteA);
  } else if (key == "DELETE-X") {
    s.DeleteX = ParseOnOff(value, s.DeleteX);
  } else if (key == "DELETE-M") {
    s.DeleteM = ParseOnOff(value, s.DeleteM);
  } else if (key == "MOUSE") {
    s.UseMouse = ParseOnOff(value, s.UseMouse);
  } else if (key == "MONITORMYCALLEXCLUDE") {
    s.ExcludeMyCall = ParseOnOff(value, s.ExcludeMyCall);
  } else if (key == "MONITORIDLETIME") {
    s.MonitorIdleTime = ParseSeconds(value, s.MonitorIdleTime);
  }
}

void ConfigReader::ProgramLine(const PString& key, const PString& value) {
  Settings& s = config_.settings;
  if (key == "EDITORPROGRAM") {
    s.EditorProgram = value;
  } else if (key == "PRINTPROGRAM") {
    s.PrintProgram = value;
  } else {
    s.PrintProgramOptions = value;
  }
}

void ConfigReader::ColorsLine(const PString& line) {
  if (checking()) CheckColorsLine(line);
  PString up = UpperCase(line);
  PString key(FirstWordBeforeBlank(up));
  if (key.empty()) return;
  for (const ColorKey& k : kColorKeys) {
    if (key != k.key) continue;
    // The third blank-separated word; with two words "ok", which is no
    // colour name and so gives 15.
    int c = ColorNumber(ScanPattern(up, "%s%s%s"));
    uint8_t& a = config_.colors.*(k.field);
    if (k.part == ColorPart::kForeground) {
      a = static_cast<uint8_t>((a & 0xF0) | c);
    } else {
      a = static_cast<uint8_t>(c * 16 + (a & 0x0F));
    }
    return;
  }
}

void ConfigReader::MonthsLine(const PString& line) {
  if (checking()) CheckMonthsLine(line);
  int n = ParseNumber(ScanPattern(line, "%s"));
  if (n < 1 || n > 12) return;
  config_.months[n] = UpperCase(QuotedText(line));
}

// ---- definitions -----------------------------------------------------------

bool ConfigReader::Fatal(const PString& text) {
  if (checking()) {
    Error(text.str() + " (der Eintrag wird nicht gelesen)");
    return false;
  }
  if (context_.fatal) context_.fatal(text);
  FatalEnd(text.str());
}

bool ConfigReader::CheckTotal(int64_t reserve, const PString& text) {
  if (context_.heap == nullptr) return true;
  if (context_.heap->FreeBytes() - reserve < 2 * context_.screen_bytes) return Fatal(text);
  return true;
}

bool ConfigReader::CheckLargest(int64_t reserve, const PString& text) {
  if (context_.heap == nullptr) return true;
  if (context_.heap->LargestBlock() - reserve < 2 * context_.screen_bytes) return Fatal(text);
  return true;
}

void ConfigReader::Charge(int64_t bytes) {
  if (context_.heap == nullptr) return;
  if (!context_.heap->Take(bytes)) RunTimeError(dos::kHeapOverflow);
}

void ConfigReader::PromptsLine(const PString& line) {
  if (checking() && !CheckDefinitionLine('P', line)) return;
  if (line.empty() || (line[0] != 'P' && line[0] != 'p')) return;
  auto& table = config_.definitions.PromptTable;
  int count = static_cast<int>(table.size()) + 1;
  if (count > kMaxPrompts && !Fatal(Message("zu viele Prompts!  ", kMaxPrompts, " maximal!"))) return;
  if (!CheckTotal(200, "zu wenig Speicherplatz f\x81r so viele Prompts")) return;
  Charge(kPromptDefinitionBytes);
  table.push_back(PromptDefinition{PromptMode(LineNumber(line)), LinePatternText(line), line_number_});
  if (checking()) CheckPrompt(table.back(), {table.begin(), table.end() - 1});
}

void ConfigReader::HeaderLine(const PString& line) {
  if (line.empty()) return;
  auto& table = config_.definitions.HeaderTable;
  char letter = UpCase(line[0]);
  if (letter == '{') {
    int count = static_cast<int>(table.size()) + 1;
    definition_dropped_ = true;
    if (count > kMaxHeaders && !Fatal(Message("zu viele BBS-Header!  ", kMaxHeaders, " maximal!"))) return;
    if (!CheckTotal(200, Message("zu wenig Speicherplatz f\x81r ", count, " Header"))) return;
    definition_dropped_ = false;
    Charge(kHeaderDefinitionBytes);
    HeaderDefinition def;
    def.Name = DefinitionName(block_header_);
    def.SourceLine = block_header_line_;
    table.push_back(std::move(def));
    if (checking()) {
      open_definition_ = 'H';
      letter_lines_.clear();
    }
    return;
  }
  if (table.empty() || definition_dropped_) return;
  if (checking() && !CheckDefinitionLine('H', line)) return;
  HeaderDefinition& h = table.back();
  int16_t number = LineNumber(line);
  switch (letter) {
    case 'Q':
      h.IdLine = number;
      h.IdPattern = LinePatternText(line);
      break;
    case 'H': {
      int count = h.MatchCount() + 1;
      if (count > kMaxHeaderMatchLines &&
          !Fatal(Message("zu viele Header-Definitionen!  ", kMaxHeaderMatchLines, " maximal!"))) {
        break;
      }
      if (!CheckLargest(4, "nicht gen\x81gend Speicherplatz f\x81r Header-Definitionen")) break;
      Charge(kLinePatternBytes);
      h.MatchLines.push_back(LinePattern{number, LinePatternText(line), line_number_});
      break;
    }
    case 'P': {
      int count = h.PromptCount() + 1;
      if (count > kMaxHeaderPrompts &&
          !Fatal(Message("zu viele Prompt-Definitionen!  ", kMaxHeaderPrompts, " maximal!"))) {
        break;
      }
      if (!CheckLargest(4, "nicht gen\x81gend Speicherplatz f\x81r Prompts beim Box-Header")) break;
      Charge(kPromptDefinitionBytes);
      h.Prompts.push_back(PromptDefinition{PromptMode(number), LinePatternText(line), line_number_});
      if (checking()) CheckPrompt(h.Prompts.back(), {h.Prompts.begin(), h.Prompts.end() - 1});
      break;
    }
    case 'L':
      h.ShowLines = number;
      break;
    case 'N':
      h.TitleLine = number;
      h.TitlePattern = LinePatternText(line);
      break;
    case 'B':
      h.BoardLine = number;
      h.BoardPattern = LinePatternText(line);
      break;
    case 'S':
      h.SenderLine = number;
      h.SenderPattern = LinePatternText(line);
      break;
    case 'D':
      h.DateLine = number;
      h.DatePattern = LinePatternText(line);
      break;
    case 'T':
      h.DateForm = number;
      break;
    default:
      break;
  }
}

void ConfigReader::CodeLine(const PString& line) {
  if (line.empty()) return;
  auto& table = config_.definitions.CodeTable;
  char letter = UpCase(line[0]);
  if (letter == '{') {
    int count = static_cast<int>(table.size()) + 1;
    definition_dropped_ = true;
    if (count > kMaxCodes && !Fatal(Message("zu viele Code-Definitionen  maximal ", kMaxCodes))) return;
    if (!CheckTotal(4, "kein Speicherplatz f\x81r so viele Code-Definitionen")) return;
    definition_dropped_ = false;
    Charge(kCodeDefinitionBytes);
    CodeDefinition def;
    def.Name = DefinitionName(block_header_);
    def.SourceLine = block_header_line_;
    table.push_back(std::move(def));
    if (checking()) {
      open_definition_ = 'C';
      letter_lines_.clear();
    }
    return;
  }
  if (table.empty() || definition_dropped_) return;
  if (checking() && !CheckDefinitionLine('C', line)) return;
  CodeDefinition& c = table.back();
  int16_t number = LineNumber(line);
  switch (letter) {
    case 'Q':
      c.IdLine = number;
      c.IdPattern = LinePatternText(line);
      break;
    case 'F': {
      int count = c.MatchCount() + 1;
      if (count > kMaxCodeMatchLines &&
          !Fatal(Message("zu viele Code-Header-Definitionen!  ", kMaxCodeMatchLines, " maximal!"))) {
        break;
      }
      if (!CheckLargest(4, "nicht gen\x81gend Speicherplatz f\x81r Code-Header")) break;
      Charge(kLinePatternBytes);
      c.MatchLines.push_back(LinePattern{number, LinePatternText(line), line_number_});
      break;
    }
    case 'L':
      c.ShowLines = number;
      break;
    case 'I':
      c.Increment = number;
      break;
    case 'T':
      c.EndMode = number;
      break;
    case 'N':
      c.NameLine = number;
      c.NamePattern = LinePatternText(line);
      break;
    case 'P':
      c.PartLine = number;
      c.PartPattern = LinePatternText(line);
      break;
    case 'O':
      c.TotalLine = number;
      c.TotalPattern = LinePatternText(line);
      break;
    case '1':
      c.SingleTemplate = LinePatternText(line);
      break;
    case '2':
      c.MultiTemplate = LinePatternText(line);
      break;
    case 'E':
      c.EndPattern = LinePatternText(line);
      break;
    default:
      break;
  }
}

// ---- whole files -----------------------------------------------------------

void ReadConfiguration(const std::string& host_path, Configuration& config,
                       ConfigReaderContext context) {
  ByteFile file;
  int err = file.OpenHost(host_path, ByteFile::Mode::kRead);
  if (err != 0) RunTimeError(err);
  {
    ConfigReader reader(config, std::move(context));
    LineReader lines(file);
    reader.ReadLines(lines);
  }
  file.Close();
}

}  // namespace velk
