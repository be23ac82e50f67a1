// Start-up and the command line.
//
//   VELK                      the interactive board menu
//   VELK ?                    the usage screen (exactly one parameter
//                             holding a "?"; also --help or -h first)
//   VELK M|X|XC|A <input>     one batch command (letter in any case)
//   VELK INIT [directory]     a starting VELK.CFG (init_command.h)
//   VELK EXPORT <boards> <format> <target>
//   VELK FIND <term> [boards] the boards for other mail readers, and a
//                             search of every board (mail_commands.h)
//   VELK CHECK [file]         VELK.CFG judged line by line (config_check.h)
//   options anywhere:         /DELETE /NODELETE /QUIT /EXCLUDE /NOEXCLUDE
//                             /LOWRES /HIGHRES /MYCALL<call>
//
// The order of start-up: the program title goes to the error report; "?"
// shows the usage screen; a command line that does nothing (an unknown
// first word, a command letter without its input) is named on standard
// error and ends with exit code 1; INIT or CHECK runs; VELK.CFG is read (found
// nowhere: the places searched are named on standard error, exit code 1);
// an installation whose MYCALL is still the placeholder gets the
// not-configured notice; the options are applied (in parameter order,
// later ones win); a pattern of M, X or XC that matches no file is named
// on standard error (exit code 1); the configured directories the command
// works in are made when missing (a missing drive, or one that cannot be
// made, is named with its key, DOS path and host path; exit code 1); the
// start screen is saved with a window; the text mode is set and the
// screen geometry read again; the mouse is opened when MOUSE is on; then
// one command runs, or the board menu.
//
// The usage screen, the not-configured notice and those messages are
// written on the user's normal screen (standard output or error), before
// any window, and stay there after the end.
//
// Without a terminal every batch command that runs to its end closes with
// its summary on standard error (BatchSummaryLines: inputs read, what was
// made from them, inputs deleted and kept).
//
// The commands belong to other subsystems and reach start-up as hooks
// (Commands).  A hook that is not connected does nothing
// (CommandNotYetAvailable) and reports nothing filed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_reader.h"
#include "app/mail_commands.h"
#include "config/settings.h"
#include "platform/batch_tally.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/pstring.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace velk {

class ErrorReport;


/// What a command hook does until its subsystem is connected: nothing.
void CommandNotYetAvailable();

enum class Route;

/// The operations of the other subsystems that start-up runs.  The batch
/// commands give what their inputs gave (batch_tally.h).
struct Commands {
  /// M: splits every monitor capture matching the input (file or pattern).
  std::function<BatchTally(const PString& input)> SplitMonitorFiles =
      [](const PString&) { CommandNotYetAvailable(); return BatchTally{}; };
  /// M on a KISS port: record every frame into this pcap file (host path).
  std::function<void(const std::string& host_path)> RecordLiveMonitor = [](const std::string&) {
    CommandNotYetAvailable();
  };
  /// X: files every matching capture under MyCall (characters not 0 when
  /// anything was filed).  Loads, sorts and saves the board list itself.
  std::function<BatchTally(const PString& input)> FileCaptures =
      [](const PString&) { CommandNotYetAvailable(); return BatchTally{}; };
  /// XC: the same under the callsign taken from each file's name.
  std::function<BatchTally(const PString& input)> FileCapturesWithCall =
      [](const PString&) { CommandNotYetAvailable(); return BatchTally{}; };
  /// A: files one text file as a message (the board list is loaded).
  std::function<BatchTally(const PString& input)> AddSingleMessage =
      [](const PString&) { CommandNotYetAvailable(); return BatchTally{}; };
  /// The board list: load (directories and marks), sort, save.
  std::function<void()> LoadBoardList = [] { CommandNotYetAvailable(); };
  std::function<void()> SortBoardList = [] { CommandNotYetAvailable(); };
  std::function<void()> SaveBoardList = [] { CommandNotYetAvailable(); };
  /// The board selection menu, until Esc (the list is loaded and sorted).
  std::function<void()> RunBoardMenu = [] { CommandNotYetAvailable(); };
  /// EXPORT (the list is loaded and sorted); gives the exit code.
  std::function<int(const ExportWords& words, std::string_view home, const CommandOutput& output)> Export =
      [](const ExportWords&, std::string_view, const CommandOutput&) {
        CommandNotYetAvailable();
        return 0;
      };
  /// FIND (the list is loaded and sorted); gives the exit code.
  std::function<int(std::string_view term, std::string_view boards, const CommandOutput& output)> Find =
      [](std::string_view, std::string_view, const CommandOutput&) {
        CommandNotYetAvailable();
        return 1;
      };
  /// X, XC or M (route) on the input as a dry run that writes nothing and
  /// tells output.out, line by line, what it would do (near misses too
  /// when asked), and its closing line.
  std::function<void(Route route, const PString& input, bool near_misses, const CommandOutput& output)> Explain =
      [](Route, const PString&, bool, const CommandOutput&) { CommandNotYetAvailable(); };
};

/// The usage screen's lines (CP437).
std::vector<std::string> UsageLines();
/// The not-configured notice's lines (CP437); the last is a bell.
std::vector<std::string> NotConfiguredLines();

/// True when the parameters ask for the usage screen: exactly one, and it
/// contains "?"; or the first is "--help" or "-h".
bool WantsUsage(const std::vector<std::string>& params);

/// The callsign of a "/MYCALL..." parameter (upper-cased): up to three
/// characters before a blank or ".", then the run of letters that starts
/// at the fourth, cut to 6.
PString MyCallFromOption(std::string_view upper_param);

/// Applies every option among the parameters to settings (and the call
/// macro for /MYCALL), in order; other parameters are ignored.
void ApplyOptions(const std::vector<std::string>& params, Settings& settings, Scanner& scanner);

/// What the command line asks to run after start-up.
enum class Route {
  kUnknownWord,   // a first parameter that is neither command nor option
  kMissingInput,  // M, X, XC or A without its input
  kInit,          // INIT, with or without a directory
  kCheck,         // CHECK, with or without a file
  kMonitor,       // M
  kFile,          // X
  kFileWithCall,  // XC
  kAdd,           // A
  kExport,        // EXPORT with boards, format and target
  kFind,          // FIND with a term
  kBoardMenu,     // no parameters, or the first begins with "/"
};
Route ChooseRoute(const std::vector<std::string>& params);
/// True for the routes that need no terminal (A, X, XC, M, EXPORT, FIND).
inline bool IsBatchRoute(Route r) {
  return r == Route::kMonitor || r == Route::kFile || r == Route::kFileWithCall || r == Route::kAdd ||
         r == Route::kExport || r == Route::kFind;
}

/// The line (CP437) naming a command line that does nothing (an unknown
/// word, a command without its input) and pointing to "velk ?"; empty for
/// every other route.
std::string CommandLineComplaint(const std::vector<std::string>& params, Route route);

/// Takes the option /PCAP (any case) and the file name after it out of
/// params and host_params (the same words as typed): the name as typed,
/// empty when there is no /PCAP.  *complaint is set when /PCAP has no name
/// after it.
std::string TakePcapOption(std::vector<std::string>& params, std::vector<std::string>& host_params,
                           std::string* complaint);

/// The lines (CP437) for a VELK.CFG found nowhere: the places searched
/// (host paths, in order; "." shown with the working directory `cwd`) and
/// where "velk INIT" would write one (`init_dir`; empty: none known).
std::vector<std::string> MissingConfigLines(const std::vector<std::string>& searched,
                                            std::string_view cwd, std::string_view init_dir);

/// The directories a route works in: M QSOPATH; A, X, XC, EXPORT, FIND
/// GENPATH and INDEXPATH (and QSOPATH and CODEPATH when the board menu follows X or
/// XC); the board menu all four.
std::vector<ConfiguredDirectory> DirectoriesFor(Route route, bool menu_follows,
                                                const Settings& settings);
/// Makes a configured directory when it is missing.  Gives the line
/// (CP437) naming the key, the DOS path and the host path when the drive
/// does not exist or the directory cannot be made; empty when it is there.
/// With make false nothing is made: the line comes when the directory
/// could not be made or used (DirectoryUsable).
std::string PrepareDirectory(const FileSystem& fs, const ConfiguredDirectory& dir, bool make = true);

/// True when the parameters ask for an explanation instead of a run of X,
/// XC or M: one of them is "/EXPLAIN" (any case); WantsNearMisses: "/ALL"
/// as well.
bool WantsExplanation(const std::vector<std::string>& params);
bool WantsNearMisses(const std::vector<std::string>& params);

/// Everything start-up works with; tests build it headless.
struct StartupContext {
  std::vector<std::string> params;  // the parameters (CP437), no program name
  std::vector<std::string> host_params;  // the same as typed (host bytes)
  Environment env;                  // for finding VELK.CFG, the editor
  std::string exe_dir;              // the executable's directory
  FileSystem* fs = nullptr;         // the drives (required)
  Configuration* config = nullptr;
  Scanner* scanner = nullptr;
  UiKit* ui = nullptr;
  EndHandlers* ends = nullptr;
  ErrorReport* report = nullptr;    // may be null (no report wired)
  Commands commands;
  /// Writes CP437 text on the user's normal screen (standard output).
  std::function<void(std::string_view cp437)> normal_out;
  /// Writes one line (CP437) to standard error.
  std::function<void(std::string_view cp437)> error_line;
  /// The working directory (host path), as messages show ".".
  std::string host_cwd;
  /// Why the full-screen pages cannot be shown on this terminal (TERM
  /// unset or "dumb"); empty when they can.  Then the board menu of the
  /// interactive path refuses with this line and exit code 1, and the menu
  /// after X or XC is left out with this line (the filing itself worked).
  std::string no_full_screen;
};

class Startup {
 public:
  explicit Startup(StartupContext context);

  /// Runs start-up and the command, and returns at a normal end.  Every
  /// other end (usage screen, notice, fatal message, run-time error, no
  /// mouse) throws ProgramEnd.
  void Run();

  /// Writes the usage screen and ends the program (exit code 0).
  [[noreturn]] void ShowUsage();
  /// Writes the not-configured notice and ends the program (exit code 0).
  [[noreturn]] void ShowNotConfigured();

 private:
  void WriteLines(const std::vector<std::string>& lines);
  void ErrorLine(std::string_view cp437);
  // Writes the lines on standard error and ends with exit code 1.
  [[noreturn]] void Refuse(const std::vector<std::string>& lines);
  [[noreturn]] void RunInit();
  [[noreturn]] void RunCheck();
  void ReadConfiguration();
  // Ends with exit code 1 when the input of M, X or XC matches no file.
  void CheckInputMatches(Route route);
  // Makes them (make false: looks whether a run could make and use them).
  void PrepareDirectories(Route route, bool make);
  void BoardMenuAfterFiling();
  void Summarize(std::string_view command, BatchOutput output, std::string_view delete_key,
                 bool delete_on, const BatchTally& tally);
  void RefuseFullScreen();

  StartupContext c_;
};

}  // namespace velk
