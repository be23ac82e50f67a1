// The command words that take boards to the rest of the mail world:
//
//   velk EXPORT <boards> <format> <target>
//       the chosen boards into mail folders (MBOX, MAILDIR or JSON) in the
//       target directory; a summary on standard error; exit code 0, or 1
//       when the target cannot be written or anything went wrong.
//   velk FIND <term> [boards]
//       one line per hit on standard output, tab-separated: board, message
//       file, call, date, subject, the line of the hit; exit code 0 with
//       hits, 1 without, 2 on an error (grep's convention).
//
// <boards> is a board name, a DOS wildcard over board names, or several
// separated by commas; FIND without it searches every board.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "boards/board_store.h"
#include "boards/message_hit.h"
#include "platform/files.h"

namespace velk {

/// Where the commands write (CP437; converted for the terminal by the
/// caller).
struct CommandOutput {
  /// Text for standard output (whole lines, each ending with "\n").
  std::function<void(std::string_view cp437)> out;
  /// One line for standard error.
  std::function<void(std::string_view cp437)> error_line;
};

/// The words of an EXPORT command line after the command word.
struct ExportWords {
  std::string boards;
  std::string format;
  std::string target;  // CP437, as typed
};

/// Runs EXPORT (the board list loaded and sorted); gives the exit code.
/// home: the host path of the home directory ($HOME), for "~".
int RunExport(BoardStore& store, const FileSystem& fs, const ExportWords& words, std::string_view home,
              const CommandOutput& output, int lock_wait_ms = 10000);

/// Runs FIND (the board list loaded and sorted); gives the exit code.
/// boards empty: every board.
int RunFind(BoardStore& store, std::string_view term, std::string_view boards,
            const CommandOutput& output);

/// The output line of a hit (with its "\n"): the six fields separated by
/// tabs, a tab or a bell or backspace inside a field shown as a blank.
std::string FindLine(const MessageHit& hit);

/// A search term as typed (host bytes) in CP437: each UTF-8 character as
/// its CP437 code; cp437_param (the parameter as the program received it)
/// when the typed text holds anything CP437 does not have.
std::string SearchTermFromTyped(std::string_view typed, std::string_view cp437_param);

}  // namespace velk
