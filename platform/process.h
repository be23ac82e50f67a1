// Starting another program (the editor, the print program) and waiting
// for it.  No shell is involved: the command line is split at blanks and
// each piece is one argument, so a message path is passed as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace velk {

/// Splits a command line at blanks (spaces and tabs); runs of blanks count
/// as one, nothing is quoted or expanded.
std::vector<std::string> SplitCommandLine(std::string_view line);

/// The editor command when none is configured, as other terminal programs
/// choose it: $VISUAL, else $EDITOR (each when it holds more than blanks),
/// else "vi".  Host text.
std::string FallbackEditor(const Environment& env);

/// A CP437 text (a configured word, a path with "/") in its host form:
/// each "/"-separated name as HostNameFromCp437 gives it, so that
/// Cp437PathFromHost's result comes back byte for byte.
std::string HostTextFromCp437(std::string_view cp437);

/// The host path of an executable program.  A name with "/" is a host
/// path, matched without regard to case (MatchHostPathNoCase); a name
/// without one is looked for in each directory of path_var (":"-separated,
/// an empty entry is the working directory), the exact name first, then
/// without regard to case.  Only executable files count.  std::nullopt
/// when there is none.
std::optional<std::string> ResolveProgram(std::string_view name, std::string_view path_var);

/// What RunProgram gives besides an exit status (all negative: the DOS
/// error number, negated).
constexpr int kProgramNotFound = -2;       // no such program
constexpr int kProgramNotExecutable = -5;  // found, but it cannot be run
constexpr int kProgramNotStarted = -8;     // no process could be made

/// Runs a program with the arguments given (host bytes; the program's
/// name is resolved by ResolveProgram along $PATH) and waits for it.
/// While it runs, Ctrl-C and Ctrl-\ do not end this program (as with
/// system()); the child gets the default signal handling.  Gives its exit
/// status (0-255), 128 + the signal number when a signal ended it, or one
/// of the negative codes above.
int RunProgram(const std::string& program, const std::vector<std::string>& args);

/// The same for a program named in CP437 (a configured value), found by
/// ResolveConfiguredProgram along $PATH.  The program starts in the host
/// directory of the file system's current directory.
int RunProgram(const FileSystem& fs, const std::string& program,
               const std::vector<std::string>& args);

/// The host path of a program named in CP437 (a configured value): a name
/// with a drive letter or a "\" is a DOS path (FileSystem::HostPath);
/// other names, in their host form (HostTextFromCp437), as ResolveProgram
/// finds them along path_var.  Only a file that can be started counts;
/// std::nullopt otherwise, with kProgramNotFound or kProgramNotExecutable
/// in *why.
std::optional<std::string> ResolveConfiguredProgram(const FileSystem& fs, const std::string& program,
                                                    std::string_view path_var, int* why = nullptr);

}  // namespace velk
