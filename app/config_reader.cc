// Reading VELK.CFG.
#include "app/config_reader.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "platform/host_info.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "text/strings.h"

namespace velk {

namespace {

// ---- small text helpers ----------------------------------------------------

// Characters before the first blank; empty when there is no blank (or it
// comes first).
std::string_view FirstWordBeforeBlank(std::string_view s) {
  size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return {};
  return s.substr(0, blank);
}

// The block keyword of a block header: its first word, or the whole
// header when it has no blank, upper-cased.
PString BlockKeyword(std::string_view header) {
  size_t blank = header.find(' ');
  return UpperCase(blank == std::string_view::npos ? header : header.substr(0, blank));
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpCase(a[i]) != UpCase(b[i])) return false;
  }
  return true;
}

// ---- definition lines ------------------------------------------------------

// The number of columns 2 and 3 of a definition line.
int16_t LineNumber(std::string_view line) {
  if (line.size() < 2) return 0;
  return ParseNumber(line.substr(1, 2));
}

// The pattern of a definition line: the quoted text, cut to 80.
PString LinePatternText(std::string_view line) {
  return PString(QuotedText(line), kPatternCapacity);
}

// A prompt's mode: the number as 0..255 (the field holds at most 99;
// a negative number counts as 0).
uint8_t PromptMode(int16_t n) { return n < 0 ? 0 : static_cast<uint8_t>(std::min<int>(n, 255)); }

// The name of a header or code definition from the block's keyword line:
// everything after its first word and the blank that follows.
PString DefinitionName(std::string_view keyword_line) {
  return PString(ScanPattern(keyword_line, "%s %[^~]").view(), kPatternCapacity);
}

PString Message(std::string_view a, int n, std::string_view b = {}) {
  PString s(a);
  s += FormatNumber(n).view();
  s += b;
  return s;
}

// ---- COLORS ----------------------------------------------------------------

enum class ColorPart { kForeground, kBackground };

struct ColorKey {
  const char* key;
  uint8_t ColorScheme::*field;
  ColorPart part;
};

// The sixteen keys; the cursor-marked foreground key is spelt with a U in
// place of the R of CURSOR, as VELK.CFG files have always had it.
constexpr std::array<ColorKey, 16> kColorKeys{{
    {"ERRORFOREGROUND", &ColorScheme::ErrorColor, ColorPart::kForeground},
    {"ERRORBACKGROUND", &ColorScheme::ErrorColor, ColorPart::kBackground},
    {"STATUSFOREGROUND", &ColorScheme::StatusColor, ColorPart::kForeground},
    {"STATUSBACKGROUND", &ColorScheme::StatusColor, ColorPart::kBackground},
    {"CURSORTEXTFOREGROUND", &ColorScheme::CursorTextColor, ColorPart::kForeground},
    {"CURSORTEXTBACKGROUND", &ColorScheme::CursorTextColor, ColorPart::kBackground},
    {"TEXTFOREGROUND", &ColorScheme::TextColor, ColorPart::kForeground},
    {"TEXTBACKGROUND", &ColorScheme::TextColor, ColorPart::kBackground},
    {"CURSOUMARKEDTEXTFOREGROUND", &ColorScheme::CursorMarkedTextColor, ColorPart::kForeground},
    {"CURSORMARKEDTEXTBACKGROUND", &ColorScheme::CursorMarkedTextColor, ColorPart::kBackground},
    {"MARKEDTEXTFOREGROUND", &ColorScheme::MarkedTextColor, ColorPart::kForeground},
    {"MARKEDTEXTBACKGROUND", &ColorScheme::MarkedTextColor, ColorPart::kBackground},
    {"WINDOWBORDERFOREGROUND", &ColorScheme::WindowBorderColor, ColorPart::kForeground},
    {"WINDOWBORDERBACKGROUND", &ColorScheme::WindowBorderColor, ColorPart::kBackground},
    {"FRAGMENTMESSAGEFOREGROUND", &ColorScheme::FragmentMessageColor, ColorPart::kForeground},
    {"FRAGMENTMESSAGEBACKGROUND", &ColorScheme::FragmentMessageColor, ColorPart::kBackground},
}};

constexpr std::array<const char*, 15> kColorNames{
    "BLACK", "BLUE",     "GREEN",      "CYAN",      "RED",      "MAGENTA",      "BROWN",  "LIGHTGRAY",
    "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA", "YELLOW"};

constexpr char kCtrlZ = 26;

}  // namespace

// ---- single rules ----------------------------------------------------------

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
      if (z == 0) return;
      line.Cut(z);  // what stands before the Ctrl-Z is the last line
      ended = true;
    }
    // Only the first 255 characters of a line count.
    for (bool cut = lines.Continues(); cut && !ended && !lines.Eof(); cut = lines.Continues()) {
      lines.ReadTextLine(rest);
      ended = rest.view().find(kCtrlZ) != std::string_view::npos;
    }
    ReadLine(line);
    if (ended) return;
  }
}

void ConfigReader::ReadLine(const PString& line) {
  if (!line.empty() && line[0] == '#') return;  // a comment, not even "previous"
  if (line == "{") {
    block_header_ = previous_;
  } else if (line == "}") {
    block_header_.clear();
  }
  previous_ = line;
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
  if (key.empty()) return;
  // A program's name and its options are case-sensitive on the host.
  if (key == "EDITORPROGRAM" || key == "PRINTPROGRAM" || key == "PRINTPROGRAM-OPTIONS") {
    ProgramLine(key, PString(QuotedText(line)));
    return;
  }
  PString value = UpperCase(QuotedText(line));
  Settings& s = config_.settings;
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
  int n = ParseNumber(ScanPattern(line, "%s"));
  if (n < 1 || n > 12) return;
  config_.months[n] = UpperCase(QuotedText(line));
}

// ---- definitions -----------------------------------------------------------

void ConfigReader::Fatal(const PString& text) {
  if (context_.fatal) context_.fatal(text);
  FatalEnd(text.str());
}

void ConfigReader::CheckTotal(int64_t reserve, const PString& text) {
  if (context_.heap == nullptr) return;
  if (context_.heap->FreeBytes() - reserve < 2 * context_.screen_bytes) Fatal(text);
}

void ConfigReader::CheckLargest(int64_t reserve, const PString& text) {
  if (context_.heap == nullptr) return;
  if (context_.heap->LargestBlock() - reserve < 2 * context_.screen_bytes) Fatal(text);
}

void ConfigReader::Charge(int64_t bytes) {
  if (context_.heap == nullptr) return;
  if (!context_.heap->Take(bytes)) RunTimeError(dos::kHeapOverflow);
}

void ConfigReader::PromptsLine(const PString& line) {
  if (line.empty() || (line[0] != 'P' && line[0] != 'p')) return;
  auto& table = config_.definitions.PromptTable;
  int count = static_cast<int>(table.size()) + 1;
  if (count > kMaxPrompts) Fatal(Message("zu viele Prompts!  ", kMaxPrompts, " maximal!"));
  CheckTotal(200, "zu wenig Speicherplatz f\x81r so viele Prompts");
  Charge(kPromptDefinitionBytes);
  table.push_back(PromptDefinition{PromptMode(LineNumber(line)), LinePatternText(line)});
}

void ConfigReader::HeaderLine(const PString& line) {
  if (line.empty()) return;
  auto& table = config_.definitions.HeaderTable;
  char letter = UpCase(line[0]);
  if (letter == '{') {
    int count = static_cast<int>(table.size()) + 1;
    if (count > kMaxHeaders) Fatal(Message("zu viele BBS-Header!  ", kMaxHeaders, " maximal!"));
    CheckTotal(200, Message("zu wenig Speicherplatz f\x81r ", count, " Header"));
    Charge(kHeaderDefinitionBytes);
    HeaderDefinition def;
    def.Name = DefinitionName(block_header_);
    table.push_back(std::move(def));
    return;
  }
  if (table.empty()) return;  // cannot happen: a block starts with "{"
  HeaderDefinition& h = table.back();
  int16_t number = LineNumber(line);
  switch (letter) {
    case 'Q':
      h.IdLine = number;
      h.IdPattern = LinePatternText(line);
      break;
    case 'H': {
      int count = h.MatchCount() + 1;
      if (count > kMaxHeaderMatchLines) {
        Fatal(Message("zu viele Header-Definitionen!  ", kMaxHeaderMatchLines, " maximal!"));
      }
      CheckLargest(4, "nicht gen\x81gend Speicherplatz f\x81r Header-Definitionen");
      Charge(kLinePatternBytes);
      h.MatchLines.push_back(LinePattern{number, LinePatternText(line)});
      break;
    }
    case 'P': {
      int count = h.PromptCount() + 1;
      if (count > kMaxHeaderPrompts) {
        Fatal(Message("zu viele Prompt-Definitionen!  ", kMaxHeaderPrompts, " maximal!"));
      }
      CheckLargest(4, "nicht gen\x81gend Speicherplatz f\x81r Prompts beim Box-Header");
      Charge(kPromptDefinitionBytes);
      h.Prompts.push_back(PromptDefinition{PromptMode(number), LinePatternText(line)});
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
    if (count > kMaxCodes) Fatal(Message("zu viele Code-Definitionen  maximal ", kMaxCodes));
    CheckTotal(4, "kein Speicherplatz f\x81r so viele Code-Definitionen");
    Charge(kCodeDefinitionBytes);
    CodeDefinition def;
    def.Name = DefinitionName(block_header_);
    table.push_back(std::move(def));
    return;
  }
  if (table.empty()) return;  // cannot happen: a block starts with "{"
  CodeDefinition& c = table.back();
  int16_t number = LineNumber(line);
  switch (letter) {
    case 'Q':
      c.IdLine = number;
      c.IdPattern = LinePatternText(line);
      break;
    case 'F': {
      int count = c.MatchCount() + 1;
      if (count > kMaxCodeMatchLines) {
        Fatal(Message("zu viele Code-Header-Definitionen!  ", kMaxCodeMatchLines, " maximal!"));
      }
      CheckLargest(4, "nicht gen\x81gend Speicherplatz f\x81r Code-Header");
      Charge(kLinePatternBytes);
      c.MatchLines.push_back(LinePattern{number, LinePatternText(line)});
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
