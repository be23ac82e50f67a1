#include "errors/error_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "tests/temp_tree.h"

namespace velk {
namespace {

TEST(ErrorMessage, GermanTextsOfEveryNumber) {
  struct Row {
    int number;
    const char* utf8;
  } rows[] = {
      {1, "Ungültiger DOS-Funktionscode"},
      {2, "Datei nicht gefunden"},
      {3, "Pfad nicht gefunden"},
      {4, "Zu viele Dateien geöffnet"},
      {5, "Zugriff auf Datei verweigert"},
      {6, "Ungültiges Datei-Handle"},
      {12, "Ungültiger Zugriffscode"},
      {15, "Ungültiges Laufwerk"},
      {16, "Aktuelles Verzeichnis kann nicht gelöscht werden"},
      {17, "Umbenennen über Laufwerke hinweg nicht erlaubt"},
      {18, "Keine weiteren Dateien"},
      {100, "Lesefehler von Diskette/Platte"},
      {101, "Schreibfehler auf Diskette/Platte"},
      {102, "Dateivariable ist keiner Datei zugeordnet"},
      {103, "Datei nicht geöffnet"},
      {104, "Datei nicht für Eingabe geöffnet"},
      {105, "Datei nicht für Ausgabe geöffnet"},
      {106, "Ungültiges numerisches Format"},
      {150, "Diskette ist schreibgeschützt"},
      {151, "Peripheriegerät nicht bekannt/nicht angeschlossen"},
      {152, "Laufwerk nicht bereit"},
      {154, "CRC-Fehler in Daten"},
      {156, "Seek-Fehler auf Diskette/Platte"},
      {157, "Unbekanntes Sektorformat"},
      {158, "Sektor nicht gefunden"},
      {159, "Drucker hat kein Papier"},
      {160, "Fehler beim Schreiben auf Peripheriegerät"},
      {161, "Fehler beim Lesen von einem Peripheriegerät"},
      {162, "Hardware-Fehler"},
      {200, "Division durch Null"},
      {201, "Bereichsüberschreitung"},
      {202, "Stack-Überlauf"},
      {203, "Heap-Überlauf"},
      {204, "Ungültige Zeiger-Operation"},
      {205, "Überlauf bei Gleitkomma-Operation"},
      {206, "Unterlauf bei Gleitkomma-Operation"},
      {207, "Fehler bei Gleitkomma-Operation"},
      {208, "Overlay-Manager nicht installiert"},
      {209, "Lesefehler bei Overlay-Datei"},
      {210, "Objekt nicht initialisiert"},
      {211, "Aufruf einer abstrakten Methode"},
      {212, "Fehler bei Stream-Registrierung"},
      {213, "Collection-Index außerhalb des gültigen Bereichs"},
      {214, "Collection-Überlauf"},
      {215, "Arithmetik-Überlauf"},
      {216, "Schutzfehler"},
      {7, "unbekannte Fehlernummer"},
      {0, "unbekannte Fehlernummer"},
      {153, "unbekannte Fehlernummer"},
      {217, "unbekannte Fehlernummer"},
      {-2, "unbekannte Fehlernummer"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.number);
    EXPECT_EQ(Cp437ToUtf8(ErrorMessage(r.number)), r.utf8);
  }
}

TEST(RedactEnvironmentString, OnlyHarmlessValuesAreShown) {
  struct Row {
    const char* entry;
    const char* written;
  } rows[] = {
      {"HOME=/home/op", "HOME=/home/op"},
      {"PATH=/usr/bin:/bin", "PATH=/usr/bin:/bin"},
      {"LANG=de_DE.UTF-8", "LANG=de_DE.UTF-8"},
      {"LC_ALL=C", "LC_ALL=C"},
      {"TERM=xterm", "TERM=xterm"},
      {"SHELL=/bin/bash", "SHELL=/bin/bash"},
      {"USER=op", "USER=op"},
      {"PWD=/home/op", "PWD=/home/op"},
      {"TZ=Europe/Berlin", "TZ=Europe/Berlin"},
      {"VELK_DRIVE_C=/srv/velk", "VELK_DRIVE_C=/srv/velk"},
      // Secret-looking names, VELK_ ones too.
      {"API_KEY=abc123", "API_KEY=***"},
      {"github_token=ghp_x", "github_token=***"},
      {"AWS_SECRET_ACCESS_KEY=s", "AWS_SECRET_ACCESS_KEY=***"},
      {"MyPassword=hunter2", "MyPassword=***"},
      {"PASS=", "PASS=***"},
      {"VELK_DB_PASSWORD=x", "VELK_DB_PASSWORD=***"},
      {"VELK_API_TOKEN=x", "VELK_API_TOKEN=***"},
      // Any other name: its value may carry a password.
      {"DATABASE_URL=postgres://op:hunter2@db/mail", "DATABASE_URL=***"},
      {"http_proxy=http://u:pw@proxy:3128", "http_proxy=***"},
      {"EDITOR=vi", "EDITOR=***"},
      {"Path=/x", "Path=***"},
      {"PATHS=/x", "PATHS=***"},
      {"LC=x", "LC=***"},
      {"A=b=c", "A=***"},
      {"=", "=***"},
      // A shown name with a URL in it: the credentials go all the same.
      {"VELK_DRIVE_D=smb://op:hunter2@nas/share", "VELK_DRIVE_D=smb://op:***@nas/share"},
      {"PATH=/bin:http://u:pw@proxy/x", "PATH=/bin:http://u:***@proxy/x"},
      // No "=": the whole string is the name.
      {"SECRETLESS", "SECRETLESS=***"},
      {"postgres://op:hunter2@db", "postgres://op:***@db=***"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entry);
    EXPECT_EQ(RedactEnvironmentString(r.entry), r.written);
  }
}

TEST(MaskUrlCredentials, EveryUrlInAText) {
  struct Row {
    const char* text;
    const char* masked;
  } rows[] = {
      {"postgres://op:hunter2@db:5432/mail", "postgres://op:***@db:5432/mail"},
      {"http://u:pw@proxy", "http://u:***@proxy"},
      {"https://ghp_0123token@github.com/x", "https://***@github.com/x"},
      {"http://u:pa/ss@host", "http://u:***@host"},      // "/" in the password
      {"http://u:p@ss@host/", "http://u:***@host/"},     // "@" in the password
      {"a http://u:one@x, b ftp://v:two@y", "a http://u:***@x, b ftp://v:***@y"},
      {"http://a:1@x,http://b:2@y", "http://a:***@x,http://b:***@y"},
      {"http://host/path", "http://host/path"},
      {"http://@host", "http://@host"},
      {"no url: here", "no url: here"},
      {"://x:y@z", "://x:***@z"},
      {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(MaskUrlCredentials(r.text), r.masked);
  }
}

ReportFigures Fixed() {
  ReportFigures f;
  f.processor_class = 2;
  f.os_major = 6;
  f.os_minor = 1;
  f.environment = {"HOME=/home/op", "API_KEY=abc123", "LANG=de_DE.UTF-8", "session_id=xyz"};
  f.program_path = "/usr/bin/velk";
  f.parameters = {"X", "CAPTURE.TXT"};
  f.heap_free = 1048576;
  f.heap_largest = 1048000;
  f.drive_size = 500000000;
  f.drive_free = 250000000;
  return f;
}

const std::vector<std::string> kFixedReport = {
    "Im Programm ist ein Laufzeitfehler aufgetreten!",
    "-----------------------------------------------",
    "",
    " VELK V 1.50",
    "",
    " Prozessortyp: 80386",
    "",
    " Benutzte DOS Version ist: 6.1",
    " Enviroment-Variablen:",
    "    HOME=/home/op",
    "    API_KEY=***",
    "    LANG=de_DE.UTF-8",
    "    session_id=***",
    " Programmaufruf:",
    "    /usr/bin/velk X CAPTURE.TXT ",
    " 1048576 Bytes freier Speicherplatz auf dem Heap",
    " 1048000 Bytes gr\x94\xE1ter zusammenh\x84ngender Speicherblock auf dem Heap",
    " aktelles Laufwerk hat eine Kapazit\x84t von 500000000 Bytes",
    " freie Kapazit\x84t des aktuellen Laufwerks: 250000000 Bytes",
    "",
    "  ExitCode: 2",
    "   Meldung: Datei nicht gefunden",
    "   Adresse: 0:0",
};

TEST(ErrorReportLines, ByteForByte) {
  EXPECT_EQ(ErrorReportLines("VELK V 1.50", Fixed(), 2), kFixedReport);
}

TEST(ErrorReportLines, ProcessorClassesAndEmptyCall) {
  struct Row {
    int cls;
    const char* line;
  } rows[] = {{0, " Prozessortyp: 8086"},
              {1, " Prozessortyp: 80286"},
              {2, " Prozessortyp: 80386"},
              {3, " Prozessortyp: Nr.: 3"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    ReportFigures f = Fixed();
    f.processor_class = r.cls;
    EXPECT_EQ(ErrorReportLines("T", f, 2)[5], r.line);
  }
  ReportFigures f = Fixed();
  f.environment.clear();
  f.parameters.clear();
  const auto lines = ErrorReportLines("T", f, 7);
  EXPECT_EQ(lines[8], " Enviroment-Variablen:");
  EXPECT_EQ(lines[9], " Programmaufruf:");
  EXPECT_EQ(lines[10], "    /usr/bin/velk ");
  EXPECT_EQ(lines[lines.size() - 3], "  ExitCode: 7");
  EXPECT_EQ(lines[lines.size() - 2], "   Meldung: unbekannte Fehlernummer");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Joined(const std::vector<std::string>& lines, const char* end) {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

int Mode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

struct ErrorReportTest : ::testing::Test {
  velk::testing::TempTree tree;
  FileSystem fs{tree.Env()};
  std::string out;
  int waits = 0;
  ErrorReport::Io Io(bool utf8 = false, bool terminal = true) {
    ErrorReport::Io io;
    io.figures = Fixed;
    io.out = [this](std::string_view s) { out += s; };
    io.utf8 = utf8;
    if (terminal) io.wait_key = [this] { ++waits; };
    return io;
  }
  std::string File() const { return tree.At("RUN-TIME.ERR"); }
};

TEST_F(ErrorReportTest, FileIsCreatedAnewWithMode0600) {
  {
    std::ofstream old(File());
    old << std::string(5000, 'x');
  }
  chmod(File().c_str(), 0644);
  ErrorReport r(fs, Io());
  r.SetProgramTitle("VELK V 1.50");
  r.SetErrorNumber(2);
  EXPECT_TRUE(r.WriteErrorReport(kRunTimeErrorFile));
  EXPECT_EQ(ReadAll(File()), Joined(kFixedReport, "\r\n"));
  EXPECT_EQ(Mode(File()), 0600);
  EXPECT_EQ(out, "");
}

TEST_F(ErrorReportTest, EmptyNameWritesStandardOutput) {
  ErrorReport r(fs, Io(/*utf8=*/true));
  r.SetProgramTitle("VELK V 1.50");
  r.SetErrorNumber(2);
  EXPECT_TRUE(r.WriteErrorReport(""));
  EXPECT_EQ(out, ForTerminalOutput(Joined(kFixedReport, "\n"), true));
  EXPECT_NE(out.find("größter zusammenhängender"), std::string::npos);
}

TEST_F(ErrorReportTest, FileThatCannotBeCreatedIsReported) {
  tree.Dir("RUN-TIME.ERR");  // a directory stands in the way
  ErrorReport r(fs, Io());
  EXPECT_FALSE(r.WriteErrorReport(kRunTimeErrorFile));
  EXPECT_EQ(out, "Fehler beim Schreiben der Datei : <\\RUN-TIME.ERR>\x07\n");
}

TEST_F(ErrorReportTest, HandlerIgnoresOrdinaryEnds) {
  ErrorReport r(fs, Io());
  EXPECT_FALSE(r.ErrorReportHandler(ProgramEnd{}));
  EXPECT_FALSE(r.ErrorReportHandler(ProgramEnd{EndKind::kFatal, kExitFatal, 0, "Fehler"}));
  EXPECT_EQ(out, "");
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(Mode(File()), -1);  // no RUN-TIME.ERR
}

TEST_F(ErrorReportTest, HandlerReportsARunTimeError) {
  ErrorReport r(fs, Io());
  r.SetProgramTitle("VELK V 1.50");
  ProgramEnd end;
  try {
    RunTimeError(2);
  } catch (const ProgramEnd& e) {
    end = e;
  }
  EXPECT_TRUE(r.ErrorReportHandler(end));
  EXPECT_EQ(out, Joined(kFixedReport, "\n") +
                     "\n"
                     " Schreibe obige Angaben in die Datei \\Run-Time.ERR im Stammverzeichnis\n"
                     " des aktuellen Laufwerks\n"
                     " Bitte diese Datei an den Programmautoren weiterleiten\n" +
                     std::string(51, ' ') + "[TASTE]\x07\x07\x07\n");
  EXPECT_EQ(ReadAll(File()), Joined(kFixedReport, "\r\n"));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(end.exit_code, kExitRunTimeError);
}

TEST_F(ErrorReportTest, LaterReportOverwritesAndHeadlessDoesNotWait) {
  {
    ErrorReport r(fs, Io());
    r.ErrorReportHandler(ProgramEnd{EndKind::kRunTimeError, kExitRunTimeError, 2, {}});
  }
  out.clear();
  ErrorReport r(fs, Io(false, /*terminal=*/false));
  EXPECT_TRUE(r.ErrorReportHandler(ProgramEnd{EndKind::kRunTimeError, kExitRunTimeError, 7, {}}));
  const std::string file = ReadAll(File());
  EXPECT_NE(file.find("  ExitCode: 7\r\n   Meldung: unbekannte Fehlernummer\r\n"), std::string::npos);
  EXPECT_EQ(file.find("ExitCode: 2"), std::string::npos);
  EXPECT_EQ(waits, 1);  // only the first, terminal one waited
}

TEST_F(ErrorReportTest, HandlerGoesOnWhenTheFileFails) {
  tree.Dir("RUN-TIME.ERR");
  ErrorReport r(fs, Io());
  EXPECT_TRUE(r.ErrorReportHandler(ProgramEnd{EndKind::kRunTimeError, kExitRunTimeError, 101, {}}));
  const std::string tail = " Bitte diese Datei an den Programmautoren weiterleiten\n"
                           "Fehler beim Schreiben der Datei : <\\RUN-TIME.ERR>\x07\n" +
                           std::string(51, ' ') + "[TASTE]\x07\x07\x07\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(waits, 1);
}

TEST_F(ErrorReportTest, HostFiguresComeFromTheHost) {
  setenv("VELK_REPORT_TEST", "a\nb", 1);
  HeapAccount heap(123456);
  heap.Take(1000);
  const ReportFigures f = HostReportFigures(heap, fs, {"X", "IN.TXT"});
  unsetenv("VELK_REPORT_TEST");
  EXPECT_EQ(f.processor_class, 2);
  EXPECT_GT(f.os_major, 0);
  EXPECT_EQ(f.heap_free, 122456);
  EXPECT_EQ(f.heap_largest, 122456);
  EXPECT_GT(f.drive_size, 0);
  EXPECT_GE(f.drive_size, f.drive_free);
  EXPECT_EQ(f.parameters, (std::vector<std::string>{"X", "IN.TXT"}));
  EXPECT_FALSE(f.program_path.empty());
  // A control code in a value cannot break the report's lines.
  int found = 0;
  for (const std::string& e : f.environment) {
    EXPECT_EQ(e.find('\n'), std::string::npos) << e;
    if (e.rfind("VELK_REPORT_TEST=a", 0) == 0) ++found;
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace velk
