// The run-time error report: when the program ends on an error nobody
// handles (a file operation without its own handling, a value out of
// range, an exhausted heap), a page of diagnostics goes to standard output
// and into \RUN-TIME.ERR in the root of the current drive, and the user is
// asked to pass that file on.
//
// The page's lines, in order: the heading and its underline, the program
// title, the processor class, the system version, the environment strings
// (only a few harmless variables show their values, see
// RedactEnvironmentString), the program call (a password in a URL hidden),
// the heap figures, the drive figures, then ExitCode
// (the error number), Meldung (the German message of the number) and
// Adresse, which is always "0:0": there are no segments here, and a code
// address would differ from build to build.
//
// All texts are CP437.  Standard output gets UTF-8 when the locale is
// UTF-8; the file keeps CP437 with CR LF line ends.  The report is printed
// on the user's normal screen once the terminal has been given back, so
// that it stays there; that screen is not cleared first.  The exit code
// after a report stays 2 (the run-time error's own code).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "platform/pstring.h"

namespace velk {

/// The German message of a run-time or DOS error number (CP437);
/// "unbekannte Fehlernummer" for a number without one.
std::string_view ErrorMessage(int number);

/// Whether an environment variable's name looks like it holds a secret:
/// it contains KEY, TOKEN, SECRET, PASS, AUTH, CRED, COOKIE or SESSION in
/// any case.
bool IsSecretVariableName(std::string_view name);
/// Whether the report shows a variable's value: PATH, TERM, LANG, LC_*,
/// HOME, SHELL, USER, PWD, TZ and VELK_*, unless the name looks secret.
/// Any other value may hold a password (a URL can carry one under any
/// name), so it is not shown.
bool IsShownVariableName(std::string_view name);
/// The text with the credentials of every URL in it hidden:
/// "postgres://op:hunter2@db/x" becomes "postgres://op:***@db/x", a user
/// part without ":" (a token) becomes "***" as a whole.
std::string MaskUrlCredentials(std::string_view text);
/// An environment string "NAME=value" as the report writes it: a shown
/// variable's (IsShownVariableName) with its URL credentials masked, every
/// other one as "NAME=***".  A string without "=" is judged by the whole
/// string.
std::string RedactEnvironmentString(std::string_view entry);

/// The figures a report shows, taken from the host at the moment of the
/// report.
struct ReportFigures {
  int processor_class = 2;                // 0 8086, 1 80286, 2 80386 and later
  int os_major = 0;
  int os_minor = 0;
  std::vector<std::string> environment;   // "NAME=value", the environment's order
  std::string program_path;
  std::vector<std::string> parameters;
  int64_t heap_free = 0;
  int64_t heap_largest = 0;
  int64_t drive_size = 0;
  int64_t drive_free = 0;
};

/// The report's lines (CP437, without line ends) for the title, the
/// figures and the error number.
std::vector<std::string> ErrorReportLines(std::string_view title, const ReportFigures& figures,
                                          int error_number);

/// The figures of this host: processor and system from uname, the
/// environment of the process, the program's own path, the heap account,
/// the size and free space of the current drive's root.
ReportFigures HostReportFigures(const HeapAccount& heap, const FileSystem& fs,
                                const std::vector<std::string>& parameters);

/// The file name of the report in the root of the current drive.
inline constexpr const char* kRunTimeErrorFile = "\\RUN-TIME.ERR";

class ErrorReport {
 public:
  struct Io {
    /// The figures, asked for when a report is written.
    std::function<ReportFigures()> figures;
    /// Receives the bytes for standard output (already UTF-8 or CP437).
    std::function<void(std::string_view)> out;
    /// Whether standard output wants UTF-8.
    bool utf8 = true;
    /// Waits for one key; empty when there is no terminal (no wait).
    std::function<void()> wait_key;
  };

  ErrorReport(const FileSystem& fs, Io io);

  void SetProgramTitle(std::string_view title) { title_ = title; }
  const PString& ProgramTitle() const { return title_; }
  void SetErrorNumber(int number) { error_number_ = number; }
  int ErrorNumber() const { return error_number_; }

  /// Writes the report: an empty name to standard output, otherwise into
  /// the named file (DOS path), created anew with mode 0600.  When the
  /// file cannot be created, writes "Fehler beim Schreiben der Datei : <"
  /// name ">" and a bell on standard output and gives false.
  bool WriteErrorReport(std::string_view name);

  /// The end handler.  Does nothing unless `end` is a run-time error;
  /// then (the terminal already given back by the caller) writes the report
  /// to standard output, the three lines about \Run-Time.ERR, the report
  /// into \RUN-TIME.ERR, the [TASTE] line with three bells, and waits for
  /// one key when there is a terminal.  Gives whether it reported.
  bool ErrorReportHandler(const ProgramEnd& end);

 private:
  void Out(std::string_view cp437);

  const FileSystem& fs_;
  Io io_;
  PString title_;
  int error_number_ = 0;
};

}  // namespace velk
