// VELK's entry: builds the modules in start-up order, runs start-up, and
// ends every run the same way, through the end handlers, newest first:
// the mouse, the windows (start screen back), the terminal (given back as
// it was), then the run-time error report, which prints on the restored
// terminal.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/config_reader.h"
#include "app/modules.h"
#include "app/program.h"
#include "app/startup.h"
#include "errors/error_report.h"
#include "terminal/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "terminal/headless_backend.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "terminal/terminal_backend.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace {

void WriteOut(std::FILE* f, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velk;

  const std::vector<std::string> params = ParametersFromArguments(argc, argv);
  const Environment env = ProcessEnvironment();
  const bool utf8 = LocaleIsUtf8();
  auto stdout_text = [utf8](std::string_view cp437) {
    WriteOut(stdout, ForTerminalOutput(cp437, utf8));
  };
  auto stderr_line = [utf8](std::string_view cp437) {
    WriteOut(stderr, ForTerminalOutput(std::string(cp437) + "\n", utf8));
  };

  // The console's back end: the terminal when standard input and output
  // are one and TERM allows full-screen pages; headless otherwise.  On a
  // terminal that cannot show them, the batch commands, the usage screen
  // and the notice still run (headless); the full-screen pages refuse.
  BackendEnvironment backend_env = ReadBackendEnvironment();
  // An explanation goes to standard output: nothing is drawn.
  if (WantsExplanation(params)) backend_env.stdout_tty = false;
  std::string no_full_screen;

  EndHandlers ends;
  ProgramEnd end;
  try {
    Configuration config;
    Scanner scanner;
    HeapAccount heap(HostHeapSize(env));
    FileSystem fs(env);
    std::unique_ptr<Console> console;
    std::unique_ptr<ErrorReport> report;
    std::unique_ptr<UiKit> ui;

    // Everything the end handlers refer to lives until they have run.
    try {
      // The run time and the screen: the console with its back end.
      std::unique_ptr<ConsoleBackend> backend =
          MakeBackend(backend_env, /*need_terminal=*/true, &no_full_screen);
      if (backend == nullptr) {
        if (no_full_screen.empty()) no_full_screen = "VELK: kein benutzbares Terminal";
        backend = MakeBackend(backend_env, /*need_terminal=*/false, nullptr);
      }
      const bool terminal = !backend->Headless();
      console = std::make_unique<Console>(std::move(backend));
      Console& con = *console;

      // The run-time error report, first of the end handlers.
      ErrorReport::Io report_io;
      report_io.figures = [&heap, &fs, &params] { return HostReportFigures(heap, fs, params); };
      report_io.out = [](std::string_view bytes) { WriteOut(stdout, bytes); };
      report_io.utf8 = utf8;
      if (terminal) {
        // The terminal is given back before the report: its one key is
        // read in raw mode for the moment of the wait, so any key will do.
        report_io.wait_key = [&con, &backend_env] {
          RawKeyOptions o;
          o.idle_marker = backend_env.idle_marker;
          o.esc_delay_ms = backend_env.esc_delay_ms;
          if (const auto* t = dynamic_cast<const TerminalBackend*>(&con.backend())) {
            o.bytes_read_before = t->BytesRead();
          }
          WaitOneKeyRaw(o);
        };
      }
      report = std::make_unique<ErrorReport>(fs, report_io);
      ErrorReport& rep = *report;
      ends.Install([&rep](const ProgramEnd& e) { rep.ErrorReportHandler(e); });

      // The terminal, given back before the report prints.  A fatal end's
      // text is repeated on standard error once the terminal is back, so it
      // stays readable after the full screen is gone (without a terminal
      // the message box already wrote it there); so is the missing mouse.
      ends.Install([&con, &stderr_line](const ProgramEnd& e) {
        bool headless = con.Headless();
        con.backend().Restore();
        if (!headless && e.kind == EndKind::kFatal && !e.text.empty()) stderr_line(e.text);
        if (!headless && e.exit_code == kExitNoMouse) stderr_line("kein Maustreiber");
      });

      // The screen kit: window stack (its CloseAllWindows is installed by
      // start-up), keys and mouse, message boxes, progress indicators.
      ui = std::make_unique<UiKit>(con, config.settings, config.colors, heap);

      StartupContext context;
      context.params = params;
      for (int i = 1; i < argc; ++i) context.host_params.emplace_back(argv[i]);
      context.env = env;
      context.fs = &fs;
      context.exe_dir = ExecutableDirectory(argc > 0 ? argv[0] : "");
      context.config = &config;
      context.scanner = &scanner;
      context.ui = ui.get();
      context.ends = &ends;
      context.report = &rep;
      context.normal_out = stdout_text;
      context.error_line = stderr_line;
      std::error_code cwd_error;
      context.host_cwd = std::filesystem::current_path(cwd_error).string();
      context.no_full_screen = no_full_screen;
      // The subsystems, connected to start-up's command hooks.
      Modules modules(config, scanner, fs, *ui);
      modules.Connect(context.commands);

      Startup(std::move(context)).Run();
    } catch (...) {
      end = EndForException(std::current_exception());
    }
    return FinishProgram(ends, end);
  } catch (...) {
    // Failed before anything needed giving back.
    end = EndForException(std::current_exception());
    if (end.kind == EndKind::kRunTimeError) {
      stderr_line("Laufzeitfehler " + std::to_string(end.error_number) + ": " +
                  std::string(ErrorMessage(end.error_number)));
    } else if (!end.text.empty()) {
      stderr_line(end.text);
    }
    return end.exit_code;
  }
}
