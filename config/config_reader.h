// Reading VELK.CFG: where the file is found, and how its lines fill the
// configuration records and definition tables.
//
// The file is a text file of lines, split by the line reader (a line ends
// at CR LF, at a lone LF or at a lone CR, so files written on DOS and on
// Linux both read right); a Ctrl-Z ends the file, as DOS text files end
// there.  Each line is taken as at most its first 255 characters; the rest
// of a longer line is skipped.
//
// Two texts are carried from line to line: the previous line and the block
// header.  A line starting with "#" is a comment and is passed over
// entirely.  A line that is exactly "{" makes the previous line the block
// header, a line that is exactly "}" clears it.  While the block header is
// empty a line is a key line ("KEY ... \"value\""); otherwise it goes to the
// block named by the header's first word: COLORS, MONTHS, PROMPTS, HEADER
// or CODE (any other word: the line is ignored).  Keys and values are
// upper-cased, except the values of EDITORPROGRAM, PRINTPROGRAM and
// PRINTPROGRAM-OPTIONS (a host program and its options are case-sensitive);
// patterns keep their case.
//
// Errors: a file that cannot be opened or read ends the program with a
// run-time error (its DOS error number, 2 for a missing file); a table that
// grows over its limit, or memory too short for the next entry, ends it
// through the fatal message callback.  Nothing else in a line is an error.
//
// Checking ("velk CHECK").  Given a diagnostics sink, the same reader also
// judges every line as it reads it and tells the sink, line by line, what
// VELK would misread (errors: an unknown key or letter, a value the key
// does not take, a block left open, a definition without the lines it
// needs, a malformed pattern, a table over its limit) and what works but
// is hardly meant (warnings: a key or letter given twice, a definition
// that repeats an earlier one or can never match).  A limit or a memory
// test then ends nothing: the entry is left out and reading goes on.
// What depends on the machine (directories, programs) is judged by the
// check command (config_check.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/definitions.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/pstring.h"
#include "text/line_reader.h"
#include "text/scanner.h"

namespace velk {

/// The configuration file's name.
inline constexpr std::string_view kConfigFileName = "VELK.CFG";

/// Everything VELK.CFG fills.
struct Configuration {
  Settings settings;
  ColorScheme colors;
  MonthNames months;
  Definitions definitions;
};

/// Shows a fatal message and ends the program (never returns normally;
/// if it does, the reader ends the program itself with FatalEnd).
using FatalMessageFn = std::function<void(const PString& text)>;

/// One finding about VELK.CFG: the line it is about (1-based; 0 for the
/// file as a whole), how grave it is, and what it says (CP437).
struct ConfigDiagnostic {
  enum class Severity { kError, kWarning };
  int line = 0;
  Severity severity = Severity::kError;
  std::string text;
};
using DiagnosticSink = std::function<void(const ConfigDiagnostic&)>;

/// What the reader needs besides the records it fills.
struct ConfigReaderContext {
  /// Receives the call macro of the MYCALL key (the whole value).
  Scanner* scanner = nullptr;
  /// The fatal message box (the ui kit's FatalMessage); empty: FatalEnd.
  FatalMessageFn fatal;
  /// The heap the memory tests ask and the entries are counted against
  /// (they hold their bytes until the program ends); nullptr: no tests.
  HeapAccount* heap = nullptr;
  /// Bytes of one screen copy: each new entry must leave room for two.
  int64_t screen_bytes = 4000;
  /// Hears every finding while the file is checked; unset in a normal run
  /// (nothing is judged then).
  DiagnosticSink diagnostics;
};

// ---- finding the file ------------------------------------------------------

/// The directories searched for VELK.CFG, in order: $VELK_HOME when set
/// (not empty), otherwise the executable's directory; then the user's
/// (UserConfigDirectory, when there is one); last the current directory ".".
std::vector<std::string> ConfigSearchDirectories(const Environment& env,
                                                 std::string_view exe_dir);

/// The user's configuration directory: $XDG_CONFIG_HOME/velk when that is
/// set to an absolute path, otherwise $HOME/.config/velk when HOME is set;
/// empty without either.
std::string UserConfigDirectory(const Environment& env);

/// The host path of a regular file named `name` in `dir`, matched without
/// regard to (ASCII) case; an exact match wins, otherwise the first
/// case-folded match in name order.  std::nullopt when there is none.
std::optional<std::string> FindFileNoCase(const std::string& dir, std::string_view name);

/// The first VELK.CFG (any case) found in the search directories.
std::optional<std::string> FindConfigFile(const Environment& env, std::string_view exe_dir);

/// The running executable's directory (from /proc/self/exe, else argv0's
/// directory, else ".").
std::string ExecutableDirectory(std::string_view argv0);

// ---- single rules ------------------------------------------------------------

/// True when the upper-cased value contains "ON" and not "OFF"; false when
/// it contains "OFF"; a value with neither keeps `previous`.
bool ParseOnOff(std::string_view value, bool previous);

/// A number of seconds: decimal digits only (blanks around them aside), at
/// most 9 of them; anything else keeps `previous`.
int32_t ParseSeconds(std::string_view value, int32_t previous);

/// The colour number (0..15) of a colour name (any case); 15 for any
/// other word.
int ColorNumber(std::string_view name);

/// The characters between the first and the last double quote of line;
/// empty when the line holds fewer than two.
std::string_view QuotedText(std::string_view line);

// ---- reading -----------------------------------------------------------------

/// The reading loop, one line at a time.  Tests and the fuzz target drive
/// it directly.
class ConfigReader {
 public:
  /// Clears the three definition tables (they fill in file order); the
  /// other records keep what they hold (their defaults, usually).
  ConfigReader(Configuration& config, ConfigReaderContext context);

  /// One line of the file (its first 255 characters).
  void ReadLine(const PString& line);
  /// A whole file's bytes, split into lines as the file comment says.
  void ReadText(std::string_view bytes);
  /// Every line the reader gives from its position on, up to the end or
  /// the first Ctrl-Z (the rest of an over-long line is skipped), then
  /// Finish.
  void ReadLines(LineReader& lines);
  /// The end of the file.  When checking: judges what only the end can
  /// tell (a block left open, a line that turned out to be no block's
  /// keyword line, a MYCALL missing or still the placeholder).
  void Finish();

  /// The line that set key last (upper case, as in the file); 0 for none.
  int KeyLineNumber(std::string_view key) const;

 private:
  void KeyLine(const PString& line);
  void ProgramLine(const PString& key, const PString& value);
  void ColorsLine(const PString& line);
  void MonthsLine(const PString& line);
  void PromptsLine(const PString& line);
  void HeaderLine(const PString& line);
  void CodeLine(const PString& line);

  // Ends the program with text, or when checking reports it as an error of
  // the current line and gives false: the entry is then left out.
  bool Fatal(const PString& text);
  // The same unless memory - reserve >= 2 screens; true when there is room.
  bool CheckTotal(int64_t reserve, const PString& text);
  bool CheckLargest(int64_t reserve, const PString& text);
  // Counts an entry's bytes against the heap.
  void Charge(int64_t bytes);

  // ---- checking (config_reader_checks.cc) ----
  bool checking() const { return static_cast<bool>(context_.diagnostics); }
  void Report(int line, ConfigDiagnostic::Severity severity, std::string text);
  void Error(std::string text) { Report(line_number_, ConfigDiagnostic::Severity::kError, std::move(text)); }
  void Warning(std::string text) { Report(line_number_, ConfigDiagnostic::Severity::kWarning, std::move(text)); }
  // The block structure, before a line is taken.
  void CheckStructure(const PString& line);
  void FlushPending();
  void CheckKeyLine(const PString& key, const PString& line);
  void CheckColorsLine(const PString& line);
  void CheckMonthsLine(const PString& line);
  // A definition line of a PROMPTS ('P'), HEADER ('H') or CODE ('C') block;
  // false when the line is not read (an unknown letter).
  bool CheckDefinitionLine(char block, const PString& line);
  void CheckPattern(const PString& line);
  void CheckPrompt(const PromptDefinition& p, const std::vector<PromptDefinition>& earlier);
  // The definition the block being read made, once it is complete.
  void FinishDefinition();
  void CheckHeaderDefinition(const HeaderDefinition& h, size_t index);
  void CheckCodeDefinition(const CodeDefinition& c, size_t index);
  void CheckMyCall();

  Configuration& config_;
  ConfigReaderContext context_;
  PString previous_;
  PString block_header_;
  int line_number_ = 0;
  int previous_line_ = 0;
  int block_header_line_ = 0;
  // The line that set each key last.
  std::map<std::string, int, std::less<>> key_lines_;
  // A definition over a limit was left out: its block's lines go nowhere.
  bool definition_dropped_ = false;

  // ---- checking state ----
  // A finding about the line before, held back until the next line shows
  // it was not a block's keyword line.
  std::optional<ConfigDiagnostic> pending_;
  int open_brace_line_ = 0;  // the "{" of the open block; 0: none
  // The HEADER or CODE definition being read ('H', 'C'; 0: none) and the
  // line of each of its letters.
  char open_definition_ = 0;
  std::map<char, int> letter_lines_;
};

/// Reads the file at host_path into config.  A file that cannot be opened
/// or read ends the program with RunTimeError (its DOS error number).
void ReadConfiguration(const std::string& host_path, Configuration& config,
                       ConfigReaderContext context);


}  // namespace velk
