// The run-time error report: message table, report lines, the end handler.
#include "errors/error_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/host_info.h"

namespace velk {

namespace {

struct NumberedMessage {
  int number;
  const char* text;
};

// CP437: \x81 ü, \x84 ä, \x94 ö, \x9A Ü, \xE1 ß.
constexpr NumberedMessage kMessages[] = {
    {1, "Ung\x81ltiger DOS-Funktionscode"},
    {2, "Datei nicht gefunden"},
    {3, "Pfad nicht gefunden"},
    {4, "Zu viele Dateien ge\x94" "ffnet"},
    {5, "Zugriff auf Datei verweigert"},
    {6, "Ung\x81ltiges Datei-Handle"},
    {12, "Ung\x81ltiger Zugriffscode"},
    {15, "Ung\x81ltiges Laufwerk"},
    {16, "Aktuelles Verzeichnis kann nicht gel\x94scht werden"},
    {17, "Umbenennen \x81" "ber Laufwerke hinweg nicht erlaubt"},
    {18, "Keine weiteren Dateien"},
    {33, "Datei von einem anderen Programm gesperrt"},
    {100, "Lesefehler von Diskette/Platte"},
    {101, "Schreibfehler auf Diskette/Platte"},
    {102, "Dateivariable ist keiner Datei zugeordnet"},
    {103, "Datei nicht ge\x94" "ffnet"},
    {104, "Datei nicht f\x81r Eingabe ge\x94" "ffnet"},
    {105, "Datei nicht f\x81r Ausgabe ge\x94" "ffnet"},
    {106, "Ung\x81ltiges numerisches Format"},
    {150, "Diskette ist schreibgesch\x81tzt"},
    {151, "Peripherieger\x84t nicht bekannt/nicht angeschlossen"},
    {152, "Laufwerk nicht bereit"},
    {154, "CRC-Fehler in Daten"},
    {156, "Seek-Fehler auf Diskette/Platte"},
    {157, "Unbekanntes Sektorformat"},
    {158, "Sektor nicht gefunden"},
    {159, "Drucker hat kein Papier"},
    {160, "Fehler beim Schreiben auf Peripherieger\x84t"},
    {161, "Fehler beim Lesen von einem Peripherieger\x84t"},
    {162, "Hardware-Fehler"},
    {200, "Division durch Null"},
    {201, "Bereichs\x81" "berschreitung"},
    {202, "Stack-\x9A" "berlauf"},
    {203, "Heap-\x9A" "berlauf"},
    {204, "Ung\x81ltige Zeiger-Operation"},
    {205, "\x9A" "berlauf bei Gleitkomma-Operation"},
    {206, "Unterlauf bei Gleitkomma-Operation"},
    {207, "Fehler bei Gleitkomma-Operation"},
    {208, "Overlay-Manager nicht installiert"},
    {209, "Lesefehler bei Overlay-Datei"},
    {210, "Objekt nicht initialisiert"},
    {211, "Aufruf einer abstrakten Methode"},
    {212, "Fehler bei Stream-Registrierung"},
    {213, "Collection-Index au\xE1" "erhalb des g\x81ltigen Bereichs"},
    {214, "Collection-\x9A" "berlauf"},
    {215, "Arithmetik-\x9A" "berlauf"},
    {216, "Schutzfehler"},
};

constexpr const char* kUnknownNumber = "unbekannte Fehlernummer";

constexpr std::string_view kSecretWords[] = {"KEY", "TOKEN", "SECRET", "PASS",
                                             "AUTH", "CRED", "COOKIE", "SESSION"};

// The variables whose values are harmless to show (besides LC_* and VELK_*).
constexpr std::string_view kShownNames[] = {"PATH", "TERM", "LANG", "HOME", "SHELL",
                                            "USER", "PWD",  "TZ"};

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string ProcessorName(int processor_class) {
  switch (processor_class) {
    case 0: return "8086";
    case 1: return "80286";
    case 2: return "80386";
    default: return "Nr.: " + std::to_string(processor_class);
  }
}

void StandardOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// Writes all of bytes to fd; false on any failure.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string_view ErrorMessage(int number) {
  for (const NumberedMessage& m : kMessages) {
    if (m.number == number) return m.text;
  }
  return kUnknownNumber;
}

bool IsSecretVariableName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  for (std::string_view word : kSecretWords) {
    if (upper.find(word) != std::string::npos) return true;
  }
  return false;
}

bool IsShownVariableName(std::string_view name) {
  if (IsSecretVariableName(name)) return false;
  for (std::string_view shown : kShownNames) {
    if (name == shown) return true;
  }
  return name.substr(0, 3) == "LC_" || name.substr(0, 5) == "VELK_";
}

std::string MaskUrlCredentials(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t scheme_end = text.find("://", at);
    if (scheme_end == std::string_view::npos) break;
    const size_t start = scheme_end + 3;
    // The URL's authority, generously: up to a blank or the next URL, so
    // that a password holding "/" or "@" is covered all the same.
    size_t end = start;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' &&
           text.compare(end, 3, "://") != 0) {
      ++end;
    }
    const size_t at_sign = text.substr(start, end - start).rfind('@');
    out.append(text.substr(at, start - at));
    if (at_sign != std::string_view::npos && at_sign > 0) {
      const std::string_view user_info = text.substr(start, at_sign);
      const size_t colon = user_info.find(':');
      if (colon != std::string_view::npos) out.append(user_info.substr(0, colon + 1));
      out.append("***");
      at = start + at_sign;
    } else {
      at = start;
    }
  }
  out.append(text.substr(at));
  return out;
}

std::string RedactEnvironmentString(std::string_view entry) {
  const size_t eq = entry.find('=');
  const std::string_view name = eq == std::string_view::npos ? entry : entry.substr(0, eq);
  if (!IsShownVariableName(name)) return MaskUrlCredentials(name) + "=***";
  return MaskUrlCredentials(entry);
}

std::vector<std::string> ErrorReportLines(std::string_view title, const ReportFigures& f,
                                          int error_number) {
  std::vector<std::string> lines;
  lines.emplace_back("Im Programm ist ein Laufzeitfehler aufgetreten!");
  lines.emplace_back(47, '-');
  lines.emplace_back();
  lines.push_back(" " + std::string(title));
  lines.emplace_back();
  lines.push_back(" Prozessortyp: " + ProcessorName(f.processor_class));
  lines.emplace_back();
  lines.push_back(" Benutzte DOS Version ist: " + std::to_string(f.os_major) + "." +
                  std::to_string(f.os_minor));
  lines.emplace_back(" Enviroment-Variablen:");
  for (const std::string& e : f.environment) lines.push_back("    " + RedactEnvironmentString(e));
  lines.emplace_back(" Programmaufruf:");
  std::string call = "    " + f.program_path + " ";
  for (const std::string& p : f.parameters) call += p + " ";
  lines.push_back(MaskUrlCredentials(call));
  lines.push_back(" " + std::to_string(f.heap_free) + " Bytes freier Speicherplatz auf dem Heap");
  lines.push_back(" " + std::to_string(f.heap_largest) +
                  " Bytes gr\x94\xE1ter zusammenh\x84ngender Speicherblock auf dem Heap");
  lines.push_back(" aktelles Laufwerk hat eine Kapazit\x84t von " + std::to_string(f.drive_size) +
                  " Bytes");
  lines.push_back(" freie Kapazit\x84t des aktuellen Laufwerks: " + std::to_string(f.drive_free) +
                  " Bytes");
  lines.emplace_back();
  lines.push_back("  ExitCode: " + std::to_string(error_number));
  lines.push_back("   Meldung: " + std::string(ErrorMessage(error_number)));
  lines.emplace_back("   Adresse: 0:0");
  return lines;
}

ReportFigures HostReportFigures(const HeapAccount& heap, const FileSystem& fs,
                                const std::vector<std::string>& parameters) {
  ReportFigures f;
  f.processor_class = ProcessorClass();
  const OsVersion os = HostOsVersion();
  f.os_major = os.major;
  f.os_minor = os.minor;
  // Host strings as CP437 the way the file layer shows names: a character
  // CP437 lacks, or a control code, as its %XX escape, so that no value
  // can break a line of the report or reach the terminal as a control.
  for (const std::string& e : EnvironmentStrings()) f.environment.push_back(Cp437NameFromHost(e));
  f.program_path = Cp437PathFromHost(OwnProgramPath());
  f.parameters = parameters;
  f.heap_free = heap.FreeBytes();
  f.heap_largest = heap.LargestBlock();
  if (std::optional<DriveSpace> d = DriveSpaceOf(fs, fs.CurrentDrive())) {
    f.drive_size = d->size;
    f.drive_free = d->free;
  }
  return f;
}

ErrorReport::ErrorReport(const FileSystem& fs, Io io) : fs_(fs), io_(std::move(io)) {
  if (!io_.out) io_.out = StandardOutput;
}

void ErrorReport::Out(std::string_view cp437) { io_.out(ForTerminalOutput(cp437, io_.utf8)); }

bool ErrorReport::WriteErrorReport(std::string_view name) {
  const ReportFigures figures = io_.figures ? io_.figures() : ReportFigures{};
  const std::vector<std::string> lines = ErrorReportLines(title_.view(), figures, error_number_);
  if (name.empty()) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    Out(text);
    return true;
  }
  bool ok = false;
  if (std::optional<std::string> host = fs_.HostPath(name)) {
    // Created anew, readable by the user only: the report names the
    // environment and the call.  A link in its place is not followed.
    int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ok = ::fchmod(fd, 0600) == 0;
      std::string text;
      for (const std::string& l : lines) text += l + "\r\n";
      ok = WriteAll(fd, text) && ok;
      ok = ::close(fd) == 0 && ok;
    }
  }
  if (!ok) Out("Fehler beim Schreiben der Datei : <" + std::string(name) + ">\x07\n");
  return ok;
}

bool ErrorReport::ErrorReportHandler(const ProgramEnd& end) {
  if (end.kind != EndKind::kRunTimeError) return false;
  error_number_ = end.error_number;
  WriteErrorReport("");
  Out("\n"
      " Schreibe obige Angaben in die Datei \\Run-Time.ERR im Stammverzeichnis\n"
      " des aktuellen Laufwerks\n"
      " Bitte diese Datei an den Programmautoren weiterleiten\n");
  WriteErrorReport(kRunTimeErrorFile);
  Out(std::string(51, ' ') + "[TASTE]\x07\x07\x07\n");
  if (io_.wait_key) io_.wait_key();
  return true;
}

}  // namespace velk
