// "velk CHECK [file]": VELK.CFG judged through the configuration reader
// itself (every line as the reader takes it, see config_reader.h), and
// what depends on the machine: the four directories (there and open for
// new names, or possible to make; nothing is made) with their drives, and
// the editor and the print program as they would be started.
//
// The findings are printed one a line, in the order of their lines, as
// compilers print theirs (editors jump to them):
//
//   /home/op/.config/velk/VELK.CFG:12: error: unbekannter Schlüssel MYCAL ...
//   /home/op/.config/velk/VELK.CFG:40: warning: PRINTPROGRAM "lpr": ...
//   /home/op/.config/velk/VELK.CFG: error: MYCALL fehlt: ...
//
// (the last for the file as a whole, after the others), then one line
// that counts them.  The file is the one VELK would read (found as at
// start), or the one named, a host path taken as typed.  Exit code 1 with
// at least one error (or no file to read), 0 otherwise.  Nothing is
// written, made or changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_reader.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace velk {

/// The findings that depend on the machine, for a configuration read:
/// each of GENPATH, INDEXPATH, QSOPATH and CODEPATH on a drive that exists
/// and usable (there and open for new names, or possible to make), each
/// an error otherwise, with its host path; EDITORPROGRAM (or, when empty,
/// the editor VELK falls back to) and PRINTPROGRAM as programs that can be
/// started along env's PATH, each a warning otherwise.  key_line gives the
/// line of a key (0: not in the file).
std::vector<ConfigDiagnostic> CheckMachine(const Settings& settings, const FileSystem& fs,
                                           const Environment& env,
                                           const std::function<int(std::string_view key)>& key_line);

/// Everything CHECK finds in the VELK.CFG text: the reader's findings and
/// the machine's, in the order they are printed (by line, the file's own
/// last).
std::vector<ConfigDiagnostic> CheckConfigurationText(std::string_view bytes, const FileSystem& fs,
                                                     const Environment& env, HeapAccount* heap = nullptr,
                                                     int64_t screen_bytes = 4000);

/// One finding as printed (CP437): "file:line: error: text", or without
/// the line for the file as a whole; file is the host path shown.
std::string DiagnosticLine(std::string_view file, const ConfigDiagnostic& d);

/// What CHECK works with besides the file system.
struct CheckContext {
  Environment env;
  /// The executable's directory (VELK.CFG is looked for there).
  std::string exe_dir;
  /// The file named after CHECK (host form, as typed); std::nullopt: the
  /// one VELK would read.
  std::optional<std::string> file;
  /// The working directory, as messages show ".".
  std::string host_cwd;
  HeapAccount* heap = nullptr;
  int64_t screen_bytes = 4000;
  /// Writes one line (CP437) to standard output / standard error.
  std::function<void(std::string_view cp437)> out_line;
  std::function<void(std::string_view cp437)> error_line;
};

/// Runs CHECK; gives the exit code.
int RunCheckCommand(const FileSystem& fs, const CheckContext& context);

}  // namespace velk
