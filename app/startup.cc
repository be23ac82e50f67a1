// Start-up and the command line.
#include "app/startup.h"

#include <algorithm>
#include <utility>

#include "app/config_check.h"
#include "app/init_command.h"
#include "errors/error_report.h"
#include "monitor/kiss_live.h"
#include "platform/wildcard_iterator.h"
#include "platform/process.h"
#include "text/strings.h"

namespace velk {

void CommandNotYetAvailable() {}

std::vector<std::string> UsageLines() {
  return {
      std::string(kProgramTitle) + "    Parameter\x81" "bersicht",
      "",
      "Aufrufm\x94glichkeiten:",
      " VELK                   normale Mailauswahl",
      " VELK ?                 diese \x9A" "bersicht wird gezeigt",
      " VELK A [Eingabedatei]  einzelne Maildatei einordnen",
      " VELK X [Eingabedatei]  Mails extrahieren und einordnen",
      " VELK XC [Eingabedatei] Mails extrahieren und einordnen Mycall sind die",
      "                        ersten Zeichen im Dateinamen",
      " VELK M [Eingabedatei]  Monitor - Datei sortieren",
      " VELK EXPORT [Rubriken] [MBOX|MAILDIR|JSON] [Ziel]  f\x81r Mailprogramme",
      " VELK FIND [Begriff] [Rubriken]  in Titeln und Texten suchen",
      "Optionen:",
      " /DELETE ..... bei Befehl A, X, XC und M immer l\x94schen",
      " /NODELETE ... bei Befehl A, X, XC und M nie l\x94schen",
      " /EXCLUDE .... QSOs mit Mycall werden beim Monitor-Datei sortieren",
      "                ausgeschlossen",
      " /NOEXCLUDE .. QSOs mit Mycall werden beim Monitor-Datei sortieren",
      "                nicht ausgeschlossen",
      " /HIGHRES .... im 43 Zeilen-Modus starten",
      " /LOWRES ..... im 25 Zeilen-Modus starten",
      " /QUIT ....... VELK wird nach dem extrahieren wieder verlassen",
      " /MYCALL[Call] startet VELK mit dem Mycall [Call]",
      "",
  };
}

std::vector<std::string> NotConfiguredLines() {
  return {
      std::string(kProgramTitle),
      "",
      "Sie haben dieses Programm gestartet, ohne die Konfiguration",
      "in der Datei VELK.CFG anzupassen! ",
      "",
      "Bitte machen Sie dort erst ihre Einstallungen!",
      "Hinweise hierzu befinden sich in der Anleitung. ( VELK.DOC )",
      "\x07",
  };
}

bool WantsUsage(const std::vector<std::string>& params) {
  if (!params.empty() && (params[0] == "--help" || params[0] == "-h")) return true;
  return params.size() == 1 && params[0].find('?') != std::string::npos;
}

PString MyCallFromOption(std::string_view upper_param) {
  PString part1 = ScanPattern(upper_param, "/MYCALL%3[^ .]");
  PString part2 = ScanPattern(upper_param, "/MYCALL~~~%[A-Z]");
  PString call = part1;
  call += part2.view();
  call.Cut(kMyCallCapacity);
  return call;
}

void ApplyOptions(const std::vector<std::string>& params, Settings& settings, Scanner& scanner) {
  for (const std::string& param : params) {
    PString p = UpperCase(param);
    if (p == "/DELETE") {
      settings.DeleteA = settings.DeleteX = settings.DeleteM = true;
    } else if (p == "/NODELETE") {
      settings.DeleteA = settings.DeleteX = settings.DeleteM = false;
    } else if (p == "/QUIT") {
      settings.Quit = true;
    } else if (p == "/EXCLUDE") {
      settings.ExcludeMyCall = true;
    } else if (p == "/NOEXCLUDE") {
      settings.ExcludeMyCall = false;
    } else if (p == "/LOWRES") {
      settings.VideoMode = kModeColor80;
    } else if (p == "/HIGHRES") {
      settings.VideoMode = kModeHighRes;
    }
    if (p.view().substr(0, 7) == "/MYCALL") {
      settings.MyCall = MyCallFromOption(p);
      scanner.SetCallMacro(settings.MyCall);
    }
  }
}

Route ChooseRoute(const std::vector<std::string>& params) {
  if (params.empty() || (!params[0].empty() && params[0][0] == '/')) return Route::kBoardMenu;
  const PString command = UpperCase(params[0]);
  if (command == "INIT") return Route::kInit;
  if (command == "CHECK") return Route::kCheck;
  struct {
    const char* word;
    Route route;
  } constexpr kCommands[] = {{"M", Route::kMonitor},
                             {"X", Route::kFile},
                             {"XC", Route::kFileWithCall},
                             {"A", Route::kAdd}};
  for (const auto& c : kCommands) {
    if (command == c.word) return params.size() >= 2 ? c.route : Route::kMissingInput;
  }
  if (command == "EXPORT") return params.size() >= 4 ? Route::kExport : Route::kMissingInput;
  if (command == "FIND") return params.size() >= 2 ? Route::kFind : Route::kMissingInput;
  return Route::kUnknownWord;
}

namespace {

constexpr std::string_view kSeeUsage = " (velk ? zeigt die Aufrufm\x94glichkeiten)";
constexpr int kFindUsageError = 2;

}  // namespace

std::string CommandLineComplaint(const std::vector<std::string>& params, Route route) {
  if (route == Route::kUnknownWord) {
    return "velk: unbekannter Befehl \"" + params[0] + "\"" + std::string(kSeeUsage);
  }
  if (route == Route::kMissingInput) {
    const PString command = UpperCase(params[0]);
    if (command == "EXPORT") {
      return "velk: Befehl " + params[0] + " ohne Rubriken, Format und Ziel" + std::string(kSeeUsage);
    }
    if (command == "FIND") return "velk: Befehl " + params[0] + " ohne Suchbegriff" + std::string(kSeeUsage);
    return "velk: Befehl " + params[0] + " ohne Eingabedatei" + std::string(kSeeUsage);
  }
  return {};
}

std::string TakePcapOption(std::vector<std::string>& params, std::vector<std::string>& host_params,
                           std::string* complaint) {
  for (size_t i = 0; i < params.size(); ++i) {
    if (UpperCase(params[i]) != "/PCAP") continue;
    if (i + 1 >= params.size()) {
      *complaint = "velk: /PCAP ohne Dateinamen" + std::string(kSeeUsage);
      return {};
    }
    // A host path: as typed, not upper-cased.
    std::string path = i + 1 < host_params.size() ? host_params[i + 1] : params[i + 1];
    params.erase(params.begin() + static_cast<std::ptrdiff_t>(i), params.begin() + static_cast<std::ptrdiff_t>(i + 2));
    if (i + 1 < host_params.size()) {
      host_params.erase(host_params.begin() + static_cast<std::ptrdiff_t>(i),
                        host_params.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    return path;
  }
  return {};
}

std::vector<std::string> MissingConfigLines(const std::vector<std::string>& searched,
                                            std::string_view cwd, std::string_view init_dir) {
  std::vector<std::string> lines;
  lines.push_back("velk: " + std::string(kConfigFileName) + " nicht gefunden; gesucht in:");
  for (const std::string& dir : searched) {
    std::string line = "  " + Cp437PathFromHost(dir);
    if (dir == "." && !cwd.empty()) line += " (" + Cp437PathFromHost(cwd) + ")";
    lines.push_back(line);
  }
  std::string init = "velk INIT schreibt eine kommentierte " + std::string(kConfigFileName);
  if (init_dir.empty()) {
    init = "velk INIT <Verzeichnis> schreibt eine kommentierte " + std::string(kConfigFileName) + ".";
  } else {
    init += " nach " + Cp437PathFromHost(init_dir) + ".";
  }
  lines.push_back(init);
  return lines;
}

std::vector<ConfiguredDirectory> DirectoriesFor(Route route, bool menu_follows,
                                                const Settings& settings) {
  const ConfiguredDirectory gen = ConfiguredDirectoryOf(settings, kGenPathKey);
  const ConfiguredDirectory index = ConfiguredDirectoryOf(settings, kIndexPathKey);
  const ConfiguredDirectory qso = ConfiguredDirectoryOf(settings, kQsoPathKey);
  const ConfiguredDirectory code = ConfiguredDirectoryOf(settings, kCodePathKey);
  switch (route) {
    case Route::kMonitor:
      return {qso};
    case Route::kFile:
    case Route::kFileWithCall:
      if (menu_follows) return {gen, index, qso, code};
      return {gen, index};
    case Route::kAdd:
    case Route::kExport:
    case Route::kFind:
      return {gen, index};
    case Route::kBoardMenu:
      return {gen, index, qso, code};
    default:
      return {};
  }
}

bool WantsExplanation(const std::vector<std::string>& params) {
  return std::any_of(params.begin(), params.end(), [](const std::string& p) { return UpperCase(p) == "/EXPLAIN"; });
}

bool WantsNearMisses(const std::vector<std::string>& params) {
  return WantsExplanation(params) &&
         std::any_of(params.begin(), params.end(), [](const std::string& p) { return UpperCase(p) == "/ALL"; });
}

std::string PrepareDirectory(const FileSystem& fs, const ConfiguredDirectory& dir, bool make) {
  const std::string named = "velk: " + std::string(dir.key) + " \"" + dir.path.str() + "\"";
  const std::optional<std::string> host = fs.HostPath(dir.path.view());
  if (!host) {
    const char drive = fs.Split(dir.path.view()).drive;
    return named + ": Laufwerk " + std::string(1, drive) + ": gibt es nicht (VELK_DRIVE_" +
           std::string(1, drive) + " ist nicht gesetzt)";
  }
  const int err = make ? MakeDirectories(fs, dir.path.view()) : DirectoryUsable(fs, dir.path.view());
  if (err == 0) return {};
  return named + " (" + Cp437PathFromHost(*host) + ") fehlt und kann nicht angelegt werden: " +
         std::string(ErrorMessage(err));
}

Startup::Startup(StartupContext context) : c_(std::move(context)) {}

void Startup::WriteLines(const std::vector<std::string>& lines) {
  if (!c_.normal_out) return;
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  c_.normal_out(text);
}

void Startup::ShowUsage() {
  WriteLines(UsageLines());
  EndProgram(kExitNormal);
}

void Startup::ShowNotConfigured() {
  WriteLines(NotConfiguredLines());
  EndProgram(kExitNormal);
}

void Startup::ErrorLine(std::string_view cp437) {
  // Paths shown here come from the environment: no URL credentials.
  if (c_.error_line) c_.error_line(MaskUrlCredentials(cp437));
}

void Startup::Refuse(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) ErrorLine(l);
  EndProgram(kExitFatal);
}

void Startup::RunInit() {
  InitContext init;
  init.env = c_.env;
  init.exe_dir = c_.exe_dir;
  if (c_.host_params.size() >= 2) {
    init.directory = c_.host_params[1];
  } else if (c_.params.size() >= 2) {
    init.directory = HostTextFromCp437(c_.params[1]);
  }
  init.out_line = [this](std::string_view line) { WriteLines({std::string(line)}); };
  init.error_line = [this](std::string_view line) { ErrorLine(line); };
  EndProgram(RunInitCommand(*c_.fs, init));
}

void Startup::RunCheck() {
  CheckContext check;
  check.env = c_.env;
  check.exe_dir = c_.exe_dir;
  if (c_.host_params.size() >= 2) {
    check.file = c_.host_params[1];
  } else if (c_.params.size() >= 2) {
    check.file = HostTextFromCp437(c_.params[1]);
  }
  check.host_cwd = c_.host_cwd;
  check.heap = &c_.ui->heap;
  check.screen_bytes = c_.ui->windows.ScreenBytes();
  check.out_line = [this](std::string_view line) { WriteLines({std::string(line)}); };
  check.error_line = [this](std::string_view line) { ErrorLine(line); };
  EndProgram(RunCheckCommand(*c_.fs, check));
}

void Startup::ReadConfiguration() {
  Configuration& config = *c_.config;
  UiKit& ui = *c_.ui;
  const std::optional<std::string> path = FindConfigFile(c_.env, c_.exe_dir);
  if (!path) {
    Refuse(MissingConfigLines(ConfigSearchDirectories(c_.env, c_.exe_dir), c_.host_cwd,
                              UserConfigDirectory(c_.env)));
  }
  ConfigReaderContext reader;
  reader.scanner = c_.scanner;
  reader.fatal = [&ui](const PString& text) { ui.FatalMessage(text); };
  reader.heap = &ui.heap;
  reader.screen_bytes = ui.windows.ScreenBytes();
  velk::ReadConfiguration(*path, config, std::move(reader));

  Settings& settings = config.settings;
  if (SplitCommandLine(settings.EditorProgram.view()).empty()) {
    settings.EditorProgram = PString(Cp437PathFromHost(FallbackEditor(c_.env)));
  }
}

void Startup::CheckInputMatches(Route route) {
  if (route != Route::kMonitor && route != Route::kFile && route != Route::kFileWithCall) return;
  WildcardIterator matches(*c_.fs);
  if (matches.NextMatch(UpperCase(c_.params[1]))) return;
  Refuse({"velk " + UpperCase(c_.params[0]).str() + ": keine Datei passt zu \"" + c_.params[1] + "\""});
}

void Startup::PrepareDirectories(Route route, bool make) {
  const Settings& settings = c_.config->settings;
  const bool menu_follows = !settings.Quit && c_.no_full_screen.empty();
  for (const ConfiguredDirectory& dir : DirectoriesFor(route, menu_follows, settings)) {
    const std::string complaint = PrepareDirectory(*c_.fs, dir, make);
    if (!complaint.empty()) Refuse({complaint});
  }
}

void Startup::RefuseFullScreen() {
  if (c_.error_line) c_.error_line(c_.no_full_screen);
}

void Startup::BoardMenuAfterFiling() {
  if (!c_.no_full_screen.empty()) {
    RefuseFullScreen();
    return;
  }
  c_.commands.RunBoardMenu();
  // The filing command saved the list before the menu; marks changed in
  // the menu would be lost without saving again.
  c_.commands.SaveBoardList();
}

void Startup::Summarize(std::string_view command, BatchOutput output, std::string_view delete_key,
                        bool delete_on, const BatchTally& tally) {
  if (!c_.error_line || !c_.ui->console.Headless()) return;
  for (const std::string& line : BatchSummaryLines(command, output, delete_key, delete_on, tally)) {
    c_.error_line(line);
  }
}

void Startup::Run() {
  Configuration& config = *c_.config;
  Settings& settings = config.settings;
  UiKit& ui = *c_.ui;

  // Module starts: the window stack's end handler (the error report's and
  // the terminal's were installed by the caller before it).
  if (c_.ends != nullptr) ui.windows.Start(*c_.ends);
  ui.progress.ResetProgress();

  if (c_.report != nullptr) c_.report->SetProgramTitle(kProgramTitle);
  if (WantsUsage(c_.params)) ShowUsage();

  std::string pcap_complaint;
  const std::string recording = TakePcapOption(c_.params, c_.host_params, &pcap_complaint);
  if (!pcap_complaint.empty()) Refuse({pcap_complaint});
  const Route route = ChooseRoute(c_.params);
  const bool live = route == Route::kMonitor && ParseKissSource(UpperCase(c_.params[1]).view(), nullptr, nullptr);
  if (!recording.empty() && !live) Refuse({"velk: /PCAP nur mit velk M KISS:Rechner:Port" + std::string(kSeeUsage)});
  if (std::string complaint = CommandLineComplaint(c_.params, route); !complaint.empty()) {
    // FIND keeps grep's exit codes: 2 for a command line that cannot run.
    if (UpperCase(c_.params[0]) == "FIND") {
      ErrorLine(complaint);
      EndProgram(kFindUsageError);
    }
    Refuse({complaint});
  }
  // An explanation is a dry run of X, XC or M.
  const bool explain = WantsExplanation(c_.params);
  if ((explain && route != Route::kFile && route != Route::kFileWithCall && route != Route::kMonitor) ||
      (explain && live)) {
    Refuse({"velk: /EXPLAIN gibt es nur mit X, XC und M auf Dateien" + std::string(kSeeUsage)});
  }
  if (route == Route::kInit) RunInit();
  if (route == Route::kCheck) RunCheck();

  ReadConfiguration();
  if (settings.MyCall == kPlaceholderCall) ShowNotConfigured();

  ApplyOptions(c_.params, settings, *c_.scanner);
  if (explain) {
    // Nothing is deleted, no box waits and no menu follows.
    settings.Quit = true;
    settings.DeleteX = settings.DeleteM = false;
  }
  if (route == Route::kBoardMenu && !c_.no_full_screen.empty()) {
    RefuseFullScreen();
    EndProgram(kExitFatal);
  }
  if (!live) CheckInputMatches(route);
  // An explanation makes no directory: it only looks whether a run could.
  PrepareDirectories(route, !explain);
  if (!recording.empty()) c_.commands.RecordLiveMonitor(recording);

  // Saves the start screen: 0-based corners are no valid window, so the
  // window stays as it is.
  Screen& screen = ui.screen;
  ui.windows.OpenWindow(screen.WindowLeft(), screen.WindowTop(), screen.WindowRight(),
                        screen.WindowBottom());

  ui.console.backend().SetMonoStyles(MonoStylesFor(config.colors));
  ui.console.SetTextMode(settings.VideoMode);
  ui.windows.ReadScreenGeometry();

  if (settings.UseMouse) ui.keyboard.OpenMouse(c_.ends);

  PString input = c_.params.size() >= 2 ? UpperCase(c_.params[1]) : PString();
  // The command as typed, for the summary.
  const std::string command = c_.params.empty() ? std::string() : UpperCase(c_.params[0]).str();
  if (explain) {
    CommandOutput output;
    output.out = [this](std::string_view text) {
      if (c_.normal_out) c_.normal_out(text);
    };
    output.error_line = [this](std::string_view line) { ErrorLine(line); };
    c_.commands.Explain(route, input, WantsNearMisses(c_.params), output);
    return;
  }
  switch (route) {
    case Route::kMonitor: {
      const BatchTally t = c_.commands.SplitMonitorFiles(input);
      // A live run ends with its own summary: it read no file.
      if (!live) Summarize(command, BatchOutput::kQsoFiles, "DELETE-M", settings.DeleteM, t);
      break;
    }
    case Route::kFile:
    case Route::kFileWithCall: {
      const BatchTally t = route == Route::kFile ? c_.commands.FileCaptures(input)
                                                 : c_.commands.FileCapturesWithCall(input);
      Summarize(command, BatchOutput::kMails, "DELETE-X", settings.DeleteX, t);
      if (t.characters != 0 && !settings.Quit) BoardMenuAfterFiling();
      break;
    }
    case Route::kAdd: {
      c_.commands.LoadBoardList();
      c_.commands.SortBoardList();
      const BatchTally t = c_.commands.AddSingleMessage(input);
      c_.commands.SaveBoardList();
      Summarize(command, BatchOutput::kMails, "DELETE-A", settings.DeleteA, t);
      break;
    }
    case Route::kBoardMenu:
      c_.commands.LoadBoardList();
      c_.commands.SortBoardList();
      c_.commands.RunBoardMenu();
      c_.commands.SaveBoardList();
      break;
    case Route::kExport:
    case Route::kFind: {
      c_.commands.LoadBoardList();
      c_.commands.SortBoardList();
      CommandOutput output;
      output.out = [this](std::string_view text) {
        if (c_.normal_out) c_.normal_out(text);
      };
      output.error_line = [this](std::string_view line) { ErrorLine(line); };
      int code = 0;
      if (route == Route::kExport) {
        const auto home = c_.env.find("HOME");
        code = c_.commands.Export(ExportWords{c_.params[1], c_.params[2], c_.params[3]},
                                  home == c_.env.end() ? std::string_view() : std::string_view(home->second),
                                  output);
      } else {
        const std::string term =
            SearchTermFromTyped(c_.host_params.size() >= 2 ? c_.host_params[1] : c_.params[1], c_.params[1]);
        code = c_.commands.Find(term, c_.params.size() >= 3 ? c_.params[2] : std::string(), output);
      }
      if (code != kExitNormal) EndProgram(code);
      break;
    }
    case Route::kUnknownWord:
    case Route::kMissingInput:
    case Route::kInit:
    case Route::kCheck:
      break;  // ended above
  }
}

}  // namespace velk
