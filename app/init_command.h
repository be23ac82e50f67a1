// "velk INIT [directory]": a starting installation for a new user.
//
// Writes a commented VELK.CFG into the directory given (a host path, taken
// as typed, case and all) or else into the user's configuration directory
// (UserConfigDirectory), and never over a VELK.CFG that is there already
// (in any case).  Its four directories lie below $HOME in "afu", as the
// built-in defaults lie below \AFU\: afu/MAIL, afu/VELK/INDEX, afu/QSO and
// afu/CODE, written as DOS paths through drive C and made before the file
// is written.  A home outside drive C has no such paths: then nothing is
// written.  MYCALL is the placeholder, so VELK shows its not-configured
// notice until the user puts in a callsign; the mailbox and coder
// definitions are the example installation's.
//
// Words used here: the starting paths are the DOS paths of the four
// directories (each ending with "\"); the definitions are the part of the
// example VELK.CFG from the comment before its first block to its end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace velk {

/// The DOS paths (CP437, ending with "\") of a starting installation.
struct StartingPaths {
  std::string gen;
  std::string index;
  std::string qso;
  std::string code;
};

/// The starting paths below `home` (a host path), through drive C of the
/// environment ($VELK_DRIVE_C, default "/"); std::nullopt when home does
/// not lie on drive C (other drives are not looked at: they exist only
/// while their variable is set, drive C always).
std::optional<StartingPaths> StartingPathsBelow(const Environment& env, std::string_view home);

/// The definitions of a VELK.CFG text: from the comment lines right
/// before its first block (a line followed by a line "{") to the end;
/// empty when it has no block.
std::string_view ConfigDefinitions(std::string_view config_text);

/// The text of the starting VELK.CFG (CP437, CR LF): the commented key
/// lines with the paths, then the definitions.
std::string StartingConfigText(const StartingPaths& paths, std::string_view definitions);

/// What INIT works with besides the file system.
struct InitContext {
  Environment env;
  /// The executable's directory (VELK.CFG is looked for there too).
  std::string exe_dir;
  /// The directory typed after INIT (host form); std::nullopt: none.
  std::optional<std::string> directory;
  /// Writes one line (CP437) to standard output / standard error.
  std::function<void(std::string_view cp437)> out_line;
  std::function<void(std::string_view cp437)> error_line;
};

/// Runs INIT.  Gives the exit code: 0 when the file was written (where,
/// the directories and that MYCALL must be edited go to out_line), 1 when
/// nothing was written (the reason goes to error_line).
int RunInitCommand(const FileSystem& fs, const InitContext& context);

}  // namespace velk
