// "velk CHECK": VELK.CFG judged through the configuration reader, and the
// directories and programs it names judged on this machine.
#include "app/config_check.h"

#include <algorithm>
#include <limits>

#include "app/startup.h"
#include "errors/error_report.h"
#include "platform/process.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/scanner.h"

namespace velk {

namespace {

using Severity = ConfigDiagnostic::Severity;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The findings of reading the source through the reader, then the
// machine's, in print order.
std::vector<ConfigDiagnostic> CheckSource(ByteSource& source, const FileSystem& fs, const Environment& env,
                                          HeapAccount* heap, int64_t screen_bytes) {
  std::vector<ConfigDiagnostic> found;
  Configuration config;
  Scanner scanner;
  ConfigReaderContext context;
  context.scanner = &scanner;
  context.heap = heap;
  context.screen_bytes = screen_bytes;
  context.diagnostics = [&found](const ConfigDiagnostic& d) { found.push_back(d); };
  ConfigReader reader(config, std::move(context));
  LineReader lines(source);
  reader.ReadLines(lines);
  for (ConfigDiagnostic& d : CheckMachine(config.settings, fs, env,
                                          [&reader](std::string_view key) { return reader.KeyLineNumber(key); })) {
    found.push_back(std::move(d));
  }
  // By line; what is about the whole file comes last.
  std::stable_sort(found.begin(), found.end(), [](const ConfigDiagnostic& a, const ConfigDiagnostic& b) {
    constexpr int kLast = std::numeric_limits<int>::max();
    const int la = a.line == 0 ? kLast : a.line;
    const int lb = b.line == 0 ? kLast : b.line;
    return la < lb;
  });
  return found;
}

// The finding about a configured directory, if any.
std::optional<ConfigDiagnostic> DirectoryFinding(const FileSystem& fs, const char* key, const PString& path,
                                                 int line) {
  std::string named = std::string(key) + " " + Quoted(path.view());
  if (line == 0) named += " (ohne Zeile: der eingebaute Wert)";
  bool exists = false;
  const int err = DirectoryUsable(fs, path.view(), &exists);
  if (err == 0) return std::nullopt;
  if (err == dos::kInvalidDrive) {
    const char drive = fs.Split(path.view()).drive;
    return ConfigDiagnostic{line, Severity::kError,
                            named + ": Laufwerk " + std::string(1, drive) + ": gibt es nicht (VELK_DRIVE_" +
                                std::string(1, drive) + " ist nicht gesetzt)"};
  }
  const std::string host = Cp437PathFromHost(fs.HostPath(path.view()).value_or(std::string()));
  return ConfigDiagnostic{line, Severity::kError,
                          named + " (" + host + ") " +
                              (exists ? "ist da, aber VELK darf darin nichts anlegen"
                                      : "fehlt und kann nicht angelegt werden") +
                              ": " + std::string(ErrorMessage(err))};
}

// The finding about a configured program, if any.
std::optional<ConfigDiagnostic> ProgramFinding(const FileSystem& fs, const char* key, const PString& value,
                                               std::string_view path_var, const Environment& env, int line) {
  std::string named = std::string(key) + " " + Quoted(value.view());
  std::string command = value.str();
  if (SplitCommandLine(command).empty()) {
    if (std::string_view(key) != "EDITORPROGRAM") {
      return ConfigDiagnostic{line, Severity::kWarning, named + " ist leer: damit wird nichts gestartet"};
    }
    // Without an editor of its own VELK starts the one the environment names.
    command = Cp437PathFromHost(FallbackEditor(env));
    named = std::string(key) + " ist leer, also " + Quoted(command) + " ($VISUAL, $EDITOR oder vi)";
  }
  const std::string program = SplitCommandLine(command).front();
  int why = kProgramNotFound;
  if (ResolveConfiguredProgram(fs, program, path_var, &why)) return std::nullopt;
  const bool named_by_path = program.find_first_of("/\\") != std::string::npos ||
                             (program.size() >= 2 && program[1] == ':');
  const std::string reason = why == kProgramNotExecutable ? "l\x84sst sich nicht starten"
                             : named_by_path              ? "ist nicht zu finden"
                                                          : "ist nicht zu finden (gesucht in PATH)";
  return ConfigDiagnostic{line, Severity::kWarning, named + ": das Programm " + Quoted(program) + " " + reason};
}

}  // namespace

std::vector<ConfigDiagnostic> CheckMachine(const Settings& settings, const FileSystem& fs,
                                           const Environment& env,
                                           const std::function<int(std::string_view key)>& key_line) {
  std::vector<ConfigDiagnostic> found;
  for (const DirectoryKey& k : kDirectoryKeys) {
    const PString& path = settings.*k.path;
    if (path.empty()) continue;  // the reader named it
    if (auto f = DirectoryFinding(fs, k.key, path, key_line(k.key))) found.push_back(std::move(*f));
  }
  const auto path_it = env.find("PATH");
  const std::string path_var = path_it == env.end() ? std::string() : path_it->second;
  const struct {
    const char* key;
    const PString& value;
  } programs[] = {{"EDITORPROGRAM", settings.EditorProgram}, {"PRINTPROGRAM", settings.PrintProgram}};
  for (const auto& p : programs) {
    if (auto f = ProgramFinding(fs, p.key, p.value, path_var, env, key_line(p.key))) found.push_back(std::move(*f));
  }
  return found;
}

std::vector<ConfigDiagnostic> CheckConfigurationText(std::string_view bytes, const FileSystem& fs,
                                                     const Environment& env, HeapAccount* heap,
                                                     int64_t screen_bytes) {
  MemorySource source(bytes);
  return CheckSource(source, fs, env, heap, screen_bytes);
}

std::string DiagnosticLine(std::string_view file, const ConfigDiagnostic& d) {
  std::string line(file);
  if (d.line != 0) line += ":" + std::to_string(d.line);
  line += d.severity == Severity::kError ? ": error: " : ": warning: ";
  return line + d.text;
}

int RunCheckCommand(const FileSystem& fs, const CheckContext& c) {
  auto error = [&c](const std::string& line) {
    if (c.error_line) c.error_line(line);
    return kExitFatal;
  };
  std::string path;
  if (c.file) {
    path = *c.file;
  } else if (std::optional<std::string> found = FindConfigFile(c.env, c.exe_dir)) {
    path = *found;
  } else {
    for (const std::string& line : MissingConfigLines(ConfigSearchDirectories(c.env, c.exe_dir), c.host_cwd,
                                                      UserConfigDirectory(c.env))) {
      error(line);
    }
    return kExitFatal;
  }
  const std::string shown = Cp437PathFromHost(path);
  ByteFile file;
  if (const int err = file.OpenHost(path, ByteFile::Mode::kRead); err != 0) {
    return error("velk CHECK: " + shown + " kann nicht gelesen werden: " + std::string(ErrorMessage(err)));
  }
  ByteFileSource source(file);
  const std::vector<ConfigDiagnostic> found = CheckSource(source, fs, c.env, c.heap, c.screen_bytes);
  file.Close();

  int errors = 0;
  int warnings = 0;
  for (const ConfigDiagnostic& d : found) {
    (d.severity == Severity::kError ? errors : warnings) += 1;
    if (c.out_line) c.out_line(DiagnosticLine(shown, d));
  }
  if (c.out_line) {
    if (errors == 0 && warnings == 0) {
      c.out_line("velk CHECK: " + shown + " ist in Ordnung");
    } else {
      c.out_line("velk CHECK: " + shown + ": " + std::to_string(errors) + " Fehler, " + std::to_string(warnings) +
                 (warnings == 1 ? " Warnung" : " Warnungen"));
    }
  }
  return errors == 0 ? kExitNormal : kExitFatal;
}

}  // namespace velk
