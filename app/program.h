// The frame around start-up that main needs and tests can reach: which
// console the program gets, how an end that is not a ProgramEnd becomes
// one, and the end itself (the handler chain, then the exit code).
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_end.h"

namespace velk {

/// Whether TERM names a terminal VELK can draw on: set, not empty, not
/// "dumb".
bool TerminalUsable(std::string_view term);

/// How the console is run.
enum class ConsoleKind {
  kTerminal,  // full screen on the terminal
  kHeadless,  // screen in memory, keys from standard input
  kRefused,   // a terminal VELK cannot draw on: full-screen paths refuse
};

/// The console for this run: headless when standard input or output is no
/// terminal; on a terminal the full screen when TERM allows it, otherwise
/// headless with the full-screen paths refused.
ConsoleKind ChooseConsole(bool stdin_tty, bool stdout_tty, std::string_view term);

/// The message with which the full-screen paths refuse (CP437).
inline constexpr std::string_view kNoTerminalMessage =
    "VELK: Diese Bildschirmseite braucht ein Terminal (TERM ist nicht gesetzt "
    "oder \"dumb\"). Die Befehle A, X, XC und M laufen auch ohne.";

/// The end for an exception that is no ProgramEnd, caught by main: an
/// exhausted heap is run-time error 203, an index out of range 201, any
/// other failure 216.
ProgramEnd EndForException(std::exception_ptr e);

/// Converts the command-line arguments (host text, UTF-8 as a rule) into
/// the CP437 parameters VELK works with (without the program name).
std::vector<std::string> ParametersFromArguments(int argc, char** argv);

/// Runs the end handlers newest first for `end` and gives the exit code.
/// A handler that fails with anything but a ProgramEnd does not stop the
/// others.
int FinishProgram(EndHandlers& ends, const ProgramEnd& end);

}  // namespace velk
