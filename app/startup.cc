// Start-up and the command line.
#include "app/startup.h"

#include <utility>

#include "errors/error_report.h"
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
  if (params.size() >= 2) {
    PString command = UpperCase(params[0]);
    if (command == "M") return Route::kMonitor;
    if (command == "X") return Route::kFile;
    if (command == "XC") return Route::kFileWithCall;
    if (command == "A") return Route::kAdd;
  }
  if (params.empty() || (!params[0].empty() && params[0][0] == '/')) return Route::kBoardMenu;
  return Route::kNothing;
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

  ConfigReaderContext reader;
  reader.scanner = c_.scanner;
  reader.fatal = [&ui](const PString& text) { ui.FatalMessage(text); };
  reader.heap = &ui.heap;
  reader.screen_bytes = ui.windows.ScreenBytes();
  ReadConfiguration(c_.env, c_.exe_dir, config, std::move(reader));

  if (settings.MyCall == kPlaceholderCall) ShowNotConfigured();

  // Saves the start screen: 0-based corners are no valid window, so the
  // window stays as it is.
  Screen& screen = ui.screen;
  ui.windows.OpenWindow(screen.WindowLeft(), screen.WindowTop(), screen.WindowRight(),
                        screen.WindowBottom());

  ApplyOptions(c_.params, settings, *c_.scanner);

  ui.console.SetTextMode(settings.VideoMode);
  ui.windows.ReadScreenGeometry();

  if (settings.UseMouse) ui.keyboard.OpenMouse(c_.ends);

  Route route = ChooseRoute(c_.params);
  PString input = c_.params.size() >= 2 ? UpperCase(c_.params[1]) : PString();
  switch (route) {
    case Route::kMonitor:
      c_.commands.SplitMonitorFiles(input);
      break;
    case Route::kFile:
      if (c_.commands.FileCaptures(input) && !settings.Quit) BoardMenuAfterFiling();
      break;
    case Route::kFileWithCall:
      if (c_.commands.FileCapturesWithCall(input) && !settings.Quit) BoardMenuAfterFiling();
      break;
    case Route::kAdd:
      c_.commands.LoadBoardList();
      c_.commands.SortBoardList();
      c_.commands.AddSingleMessage(input);
      c_.commands.SaveBoardList();
      break;
    case Route::kBoardMenu:
      if (!c_.no_full_screen.empty()) {
        RefuseFullScreen();
        EndProgram(kExitFatal);
      }
      c_.commands.LoadBoardList();
      c_.commands.SortBoardList();
      c_.commands.RunBoardMenu();
      c_.commands.SaveBoardList();
      break;
    case Route::kNothing:
      break;
  }
}

}  // namespace velk
