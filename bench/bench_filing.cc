// Speed of the filing command X: a generated capture of about 100 MB with
// 45,000 mails of three mailbox layouts into 60 boards (about 750 messages
// a board), prompts between most mails, under a VELK.CFG of 20 header and 20
// prompt definitions (17 and 19 of them for layouts that never occur, as in
// a configuration that knows many mailboxes).
//
// Measured, one run each over the same file:
//   - `velk X <capture> /QUIT` as a whole headless process (the binary in
//     VELK_BINARY, or ../velk beside this program);
//   - the same in an 80 x 24 pseudo-terminal read by a terminal emulator
//     (libvterm, as in the end-to-end tests), with the bytes it was sent:
//     what showing the filing window costs;
//   - FileCaptures in this process (always, and the only figure when the
//     binary is missing or files nothing);
//   - the mail cutter alone over the file (nothing filed);
//   - `wc -l` and `csplit` cutting the file at its header lines into one
//     file per mail.
// Then header definitions whose pattern begins with a conversion: FileCaptures
// on a 20 MB capture of the same kind under a header table of 1 and of 50
// such definitions (the one layout of the three led by a conversion, and 49
// that never fit, though the capture's lines hold their words), and the
// ratio of the two times; the same for the cutter alone.
// Prints MB/s and the ratios; asserts nothing.  Everything lives in a
// temporary directory that is removed at the end.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "bench/bench_support.h"
#include "bench/capture_gen.h"
#include "boards/board_store.h"
#include "filing/filing.h"
#include "filing/mail_cutter.h"
#include "terminal/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "text/line_reader.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"
#if VELK_BENCH_PTY
#include "tests/pty_harness.h"
#endif

namespace {

namespace fs = std::filesystem;
using velk::bench::Rng;

constexpr int kMails = 45000;
constexpr int kBoards = 60;
constexpr int64_t kTargetBytes = 100LL * 1000 * 1000;

std::string BoardName(int i) {
  static const char* const kTopics[] = {"ALLE", "AMSAT", "DX", "SAT", "TNC", "KW", "UKW", "TECHNIK",
                                        "CONTEST", "FLOHMARK", "SOFTWARE", "LINUX", "DOS", "PACKET",
                                        "RELAIS", "BAKEN", "QSL", "TERMINE", "OV", "SPORT"};
  if (i < 20) return kTopics[i];
  return "RUB" + std::to_string(i);  // RUB20 .. RUB59
}

std::string Call(Rng& rng) {
  std::string c = "QQ" + std::to_string(rng.Below(10));
  for (int k = 0; k < 3; ++k) c += static_cast<char>('A' + rng.Below(26));
  return c;
}

const char* const kWords[] = {"Rundspruch", "Relais", "Treffen", "Antenne", "Packet", "Mailbox",
                              "Frequenz",   "Baken",  "Contest", "QSL",     "die",    "der",
                              "und",        "mit",    "auf",     "fuer",    "Sonntag", "Ortsverband"};

std::string Words(Rng& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kWords[rng.Below(18)];
  }
  return s;
}

const char* const kNordbox =
    "HEADER NORDBOX\r\n{\r\nQ00 \"%s > %s %s %s %s Zeilen\"\r\nB00 \"%s > %s\"\r\nS00 \"%s\"\r\n"
    "N01 \"Titel: %[^~]\"\r\nD00 \"%s > %s %s\"\r\nT00\r\nL01\r\n}\r\n";

// n (up to 49) header definitions led by a conversion that never fit the
// capture, as many mailbox systems print them: each names its system, in
// one of five shapes whose other words occur in the capture's lines
// (Zeilen, Rundspruch, Treffen, Mailbox, " de ").
std::string LedDecoys(int n) {
  static const char* const kSystems[] = {
      "DieBox",   "BayBox",   "TheBox",   "FBB",      "MSYS",     "WinPack",  "OpenBCM",  "DPBox",    "XNet",
      "FlexNet",  "TNOS",     "JNOS",     "KaNet",    "AEA",      "PK232",    "W0RLI",    "AA4RE",    "RoseBox",
      "NetRom",   "Tcpip",    "BayCom",   "SuperPak", "GraphPak", "TopBox",   "TermBox",  "Paxon",    "HostMode",
      "GateWay",  "Sysop",    "Digi",     "NodeBox",  "KWBox",    "UKWBox",   "DXBox",    "SatBox",   "PaketBox",
      "QSLBox",   "RelBox",   "BakBox",   "FunkBox",  "AmaBox",   "OVBox",    "LinBox",   "DosBox",   "HamBox",
      "CQBox",    "RTTYBox",  "MorseBox", "SSTVBox"};
  static const char* const kShapes[][2] = {{"%s > %s %s Zeilen ", ""},       {"%s de %s ", " Rundspruch"},
                                           {"%s: Nachricht von %s (", ")"}, {"%s @ %s ", " Treffen"},
                                           {"%s %s ", " Mailbox"}};
  std::string c;
  for (int i = 0; i < n && i < 49; ++i) {
    const std::string q = std::string(kShapes[i % 5][0]) + kSystems[i] + kShapes[i % 5][1];
    c += "HEADER " + std::string(kSystems[i]) + "\r\n{\r\nQ00 \"" + q + "\"\r\nB00 \"%s\"\r\nS00 \"%s\"\r\n" +
         "N01 \"%[^~]\"\r\nD00 \"%s\"\r\nT00\r\nL01\r\n}\r\n";
  }
  return c;
}

// The configuration: three layouts that occur and 17 that do not; 20
// global prompts of which three occur.  With `led` above 0 the header
// table is instead `led` definitions led by a conversion: led - 1 that
// never fit (LedDecoys), then the one layout of the three that is led by
// a conversion.
std::string ConfigText(int led = 0) {
  std::string c =
      "MYCALL \"QQ1ABC\"\r\nGENPATH \"C:\\MAIL\\\"\r\nINDEXPATH \"C:\\INDEX\\\"\r\n"
      "MOUSE \"OFF\"\r\nDELETE-X \"OFF\"\r\n"
      "MONTHS\r\n{\r\n3 \"MAR M\x84R\"\r\n5 \"MAI MAY\"\r\n}\r\n";
  c += "PROMPTS\r\n{\r\nP00 \"%M de %[^>]>\"\r\nP00 \"QQ0PBX>\"\r\nP01 \"QQ0PBX> %[^~]\"\r\n";
  for (int i = 3; i < 20; ++i) c += "P00 \"(" + std::to_string(i) + ") QQ0X" + std::to_string(i) + ">\"\r\n";
  c += "}\r\n";
  // 17 layouts that never occur, with their own literal beginnings.
  static const char* const kDecoys[] = {"BID: %s", "R:%s", "$:%s", "SB %s @ %s", "[%s] %s",
                                        "Msg# %s", "S %s < %s", "*** MAIL %s", "#BIN#%s", "Subj: %s",
                                        "From %s to %s", "== %s ==", "Nachricht %d", "To  : %s",
                                        "MSG %s", "<%s>", "+++ %s"};
  if (led > 0) {
    return c + LedDecoys(led - 1) + kNordbox;
  }
  for (const char* d : kDecoys) {
    c += std::string("HEADER DECOY\r\n{\r\nQ00 \"") + d + "\"\r\nH01 \"" + d + "\"\r\nB00 \"" + d +
         "\"\r\nS00 \"" + d + "\"\r\nN01 \"%[^~]\"\r\nD00 \"" + d + "\"\r\nT00\r\nL01\r\n}\r\n";
  }
  c += kNordbox;
  c += "HEADER MAILGATE\r\n{\r\nQ00 \"From: %s\"\r\nH01 \"To: %s\"\r\nH02 \"Subject: \"\r\n"
       "H03 \"Date: %s\"\r\nB01 \"To: %[^@]\"\r\nS00 \"From: %s\"\r\nN02 \"Subject: %[^~]\"\r\n"
       "D03 \"Date: %s\"\r\nT03\r\nL03\r\nP00 \"QQ0GATE>\"\r\n}\r\n";
  c += "HEADER PACKBOX\r\n{\r\nQ00 \"Msg #%s in %s von %s am %s\"\r\nB00 \"Msg #%s in %s\"\r\n"
       "S00 \"Msg #%s in %s von %s\"\r\nN01 \"Betreff: %[^~]\"\r\nD00 \"Msg #%s in %s von %s am %s\"\r\n"
       "T01\r\nL00\r\n}\r\n";
  return c;
}

// Writes the capture (mails of the same size and kind, as many as make
// about megabytes MB); returns its size.
int64_t WriteCapture(const std::string& path, int megabytes = 100) {
  Rng rng(1994);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const int64_t per_mail = kTargetBytes / kMails;
  const int64_t mails = int64_t{kMails} * megabytes / 100;
  std::string out;
  int64_t total = 0;
  for (int m = 0; m < mails; ++m) {
    const std::string board = BoardName(static_cast<int>(rng.Below(kBoards)));
    const std::string from = Call(rng);
    const size_t start = out.size();
    switch (m % 3) {
      case 0:
        out += from + " > " + board + " " + std::to_string(rng.Below(28) + 1) + ".03.94 18:" +
               std::to_string(10 + rng.Below(50)) + " 40 Zeilen\r\nTitel: " + Words(rng, 4) + "\r\n";
        break;
      case 1:
        out += "From: " + from + "\r\nTo: " + board + "@QQ0BOX\r\nSubject: " + Words(rng, 3) +
               "\r\nDate: 9405" + std::to_string(10 + rng.Below(19)) + " 1830\r\n\r\n";
        break;
      default:
        out += "QQ0PBX> Msg #" + std::to_string(m) + " in " + board + " von " + from + " am 05-Mar\r\n" +
               "Betreff: " + Words(rng, 3) + "\r\n";
        break;
    }
    while (static_cast<int64_t>(out.size() - start) < per_mail - 60) {
      out += Words(rng, 3 + static_cast<int>(rng.Below(8))) + "\r\n";
    }
    if (rng.Below(10) != 0) out += "QQ1ABC de QQ0BOX> r " + std::to_string(m + 1) + "\r\n";
    if (out.size() > (1 << 20)) {
      if (std::fwrite(out.data(), 1, out.size(), f) != out.size()) break;
      total += static_cast<int64_t>(out.size());
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), f);
  total += static_cast<int64_t>(out.size());
  std::fclose(f);
  return total;
}

double RunShell(const std::string& cmd) {
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(cmd.c_str());
  double s = velk::bench::SecondsSince(t0);
  return rc == 0 ? s : -1;
}

size_t CountMessages(const fs::path& mail) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(mail, ec)) {
    if (e.is_regular_file()) ++n;
  }
  return n;
}

void Fresh(const fs::path& drive) {
  std::error_code ec;
  fs::remove_all(drive / "MAIL", ec);
  fs::remove_all(drive / "INDEX", ec);
  fs::create_directories(drive / "MAIL");
  fs::create_directories(drive / "INDEX");
}

// FileCaptures of the capture C:\CAPTURES\<name> in this process, under
// root/VELK.CFG with drive C at drive; the seconds it took and, in files,
// the message files it made.
// root/VELK.CFG read into config, the call macro into scanner.
void ReadConfig(const fs::path& root, velk::Configuration& config, velk::Scanner& scanner) {
  velk::ConfigReaderContext ctx;
  ctx.scanner = &scanner;
  std::ifstream in(root / "VELK.CFG", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  velk::ConfigReader(config, ctx).ReadText(text);
}

// Counts what the cutter finds.
struct CountingSink : velk::MailSink {
  velk::MailRoute MailBegins(const velk::MailStart&) override {
    ++mails;
    return velk::MailRoute::kBoard;
  }
  void MailLine(const velk::PString& line, int) override { bytes += line.size(); }
  void MailEnds(int64_t, velk::MailEnd) override {}
  size_t mails = 0;
  size_t bytes = 0;
};

// The mail cutter alone over the capture at path (read through the same
// line reader, nothing written), under root/VELK.CFG: the seconds it took
// and, in mails, the mails it found.
double CutInProcess(const fs::path& root, const std::string& path, size_t* mails) {
  velk::Configuration config;
  velk::Scanner scanner;
  ReadConfig(root, config, scanner);
  velk::ByteFile capture;
  if (capture.OpenHost(path, velk::ByteFile::Mode::kRead) != 0) return -1;
  CountingSink sink;
  auto t0 = std::chrono::steady_clock::now();
  {
    velk::LineReader reader(capture);
    velk::MailCutter(config.definitions, scanner).Cut(reader, sink);
  }
  const double seconds = velk::bench::SecondsSince(t0);
  capture.Close();
  *mails = sink.mails;
  return sink.mails > 0 ? seconds : -1;
}

double FileInProcess(const fs::path& root, const fs::path& drive, const std::string& name, size_t* files) {
  Fresh(drive);
  velk::Configuration config;
  velk::Scanner scanner;
  velk::HeapAccount heap(int64_t{1} << 32);
  ReadConfig(root, config, scanner);
  config.settings.Quit = true;
  velk::FileSystem file_system(velk::Environment{{"VELK_DRIVE_C", drive.string()}});
  velk::Console console(std::make_unique<velk::ScriptedBackend>());
  velk::UiKit ui(console, config.settings, config.colors, heap);
  velk::BoardStore store(file_system, config.settings, config.definitions, config.months, scanner, ui.heap,
                         ui.reporter);
  velk::Filing filing(store, file_system, config.settings, config.definitions, scanner, ui);
  auto t0 = std::chrono::steady_clock::now();
  filing.FileCaptures(velk::PString("C:\\CAPTURES\\" + name));
  const double seconds = velk::bench::SecondsSince(t0);
  *files = CountMessages(drive / "MAIL");
  return seconds;
}

void Line(const char* what, double seconds, double mb, double csplit) {
  if (seconds < 0) {
    std::printf("%-34s failed\n", what);
    return;
  }
  std::printf("%-34s %8.2f s %8.1f MB/s", what, seconds, mb / seconds);
  if (csplit > 0) std::printf("   %5.2f x csplit", seconds / csplit);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // --in-process-only: FileCaptures alone (for a profiler); --keep: the
  // temporary directory stays (its path is printed); --inputs DIR [MB]:
  // only writes DIR/VELK.CFG and the capture DIR/drive-c/CAPTURES/BIG.TXT
  // (about MB megabytes, 100 unless given) for bench/race.sh; --config
  // DIR: only writes DIR/VELK.CFG.  --led N (before --inputs or --config):
  // their VELK.CFG's header table is N definitions led by a conversion.
  bool only_in_process = false, keep = false;
  int led = 0;
  for (int i = 1; i < argc; ++i) {
    only_in_process |= std::string(argv[i]) == "--in-process-only";
    keep |= std::string(argv[i]) == "--keep";
    if (std::string(argv[i]) == "--led" && i + 1 < argc) led = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--config" && i + 1 < argc) {
      const fs::path dir = argv[i + 1];
      fs::create_directories(dir);
      std::ofstream(dir / "VELK.CFG", std::ios::binary) << ConfigText(led);
      return 0;
    }
    if (std::string(argv[i]) == "--inputs" && i + 1 < argc) {
      const fs::path dir = argv[i + 1];
      const int megabytes = i + 2 < argc ? std::atoi(argv[i + 2]) : 100;
      fs::create_directories(dir / "drive-c" / "CAPTURES");
      std::ofstream(dir / "VELK.CFG", std::ios::binary) << ConfigText(led);
      return WriteCapture((dir / "drive-c" / "CAPTURES" / "BIG.TXT").string(), megabytes > 0 ? megabytes : 100) > 0
                 ? 0
                 : 1;
    }
  }
  velk::testing::TempTree tree("velk-bench-filing");
  if (tree.path().empty()) return 1;
  const fs::path root(tree.path());
  const fs::path drive = root / "drive-c";
  fs::create_directories(drive / "CAPTURES");
  std::ofstream(root / "VELK.CFG", std::ios::binary) << ConfigText();

  const std::string capture = (drive / "CAPTURES" / "BIG.TXT").string();
  const int64_t bytes = WriteCapture(capture);
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("capture: %.1f MB, %d mails, %d boards, 20 header and 20 prompt definitions\n", mb,
              kMails, kBoards);

  double wc = -1, csplit = -1;
  size_t csplit_files = 0;
  const fs::path pieces = root / "csplit";
  if (!only_in_process) {
    wc = velk::bench::WcSeconds(capture);
    fs::create_directories(pieces);
    csplit = RunShell("csplit -s -z -n 5 -f '" + (pieces / "x").string() + "' '" + capture +
                      "' '/^QQ[0-9][A-Z]* > \\|^From: \\|^QQ0PBX> Msg #/' '{*}'");
    for (const auto& e : fs::directory_iterator(pieces)) csplit_files += e.is_regular_file();
    fs::remove_all(pieces);
  }

  // The whole program, headless.
  const std::string velk = velk::testing::FindVelkBinary();
  double process = -1;
  size_t process_files = 0;
  if (!only_in_process && fs::exists(velk)) {
    Fresh(drive);
    process = RunShell("cd '" + root.string() + "' && VELK_HOME='" + root.string() +
                       "' VELK_DRIVE_C='" + drive.string() + "' TERM=dumb '" + velk +
                       "' X 'C:\\CAPTURES\\BIG.TXT' /QUIT </dev/null >/dev/null 2>&1");
    process_files = CountMessages(drive / "MAIL");
    if (process_files == 0) process = -1;
  }

  // The whole program in a terminal.
  double terminal = -1;
  size_t terminal_files = 0;
  size_t terminal_bytes = 0;
#if VELK_BENCH_PTY
  if (!only_in_process && fs::exists(velk)) {
    Fresh(drive);
    velk::testing::PtyOptions o;
    o.program = velk;
    o.args = {"X", "C:\\CAPTURES\\BIG.TXT", "/QUIT"};
    o.env = {{"VELK_HOME", root.string()}, {"VELK_DRIVE_C", drive.string()}};
    o.cwd = root.string();
    o.rows = 24;
    o.columns = 80;
    auto t0 = std::chrono::steady_clock::now();
    velk::testing::PtySession p(o);
    const bool ended = p.WaitExit(30 * 60 * 1000);
    terminal = ended && p.ExitCode() == 0 ? velk::bench::SecondsSince(t0) : -1;
    terminal_bytes = p.Output().size();
    terminal_files = CountMessages(drive / "MAIL");
    if (terminal_files == 0) terminal = -1;
  }
#endif

  // FileCaptures in this process.
  size_t in_process_files = 0;
  const double in_process = FileInProcess(root, drive, "BIG.TXT", &in_process_files);

  // The cutter alone: what finding the mails costs, without filing them.
  size_t cut_mails = 0;
  const double cut = CutInProcess(root, capture, &cut_mails);

  // 1 and 50 header definitions led by a conversion, on a smaller capture.
  const std::string led_capture = (drive / "CAPTURES" / "LED.TXT").string();
  const double led_mb = only_in_process ? 0 : static_cast<double>(WriteCapture(led_capture, 20)) / 1e6;
  double led_seconds[2] = {-1, -1};
  size_t led_files[2] = {0, 0};
  double led_cut[2] = {-1, -1};
  size_t led_cut_mails[2] = {0, 0};
  const int kLed[2] = {1, 50};
  for (int i = 0; i < 2 && !only_in_process; ++i) {
    const fs::path dir = root / ("led" + std::to_string(kLed[i]));
    fs::create_directories(dir);
    std::ofstream(dir / "VELK.CFG", std::ios::binary) << ConfigText(kLed[i]);
    led_seconds[i] = FileInProcess(dir, drive, "LED.TXT", &led_files[i]);
    led_cut[i] = CutInProcess(dir, led_capture, &led_cut_mails[i]);
  }

  Line("wc -l", wc, mb, csplit);
  Line("csplit at the header lines", csplit, mb, csplit);
  std::printf("%34s %zu files\n", "", csplit_files);
  if (process >= 0) {
    Line("velk X (whole process, headless)", process, mb, csplit);
    std::printf("%34s %zu message files\n", "", process_files);
  } else {
    std::printf("%-34s not measured (no %s, or it filed nothing)\n", "velk X (whole process)",
                velk.c_str());
  }
  if (terminal >= 0) {
    Line("velk X (whole process, terminal)", terminal, mb, csplit);
    std::printf("%34s %zu message files, %zu bytes to the terminal\n", "", terminal_files, terminal_bytes);
  } else {
    std::printf("%-34s not measured\n", "velk X (whole process, terminal)");
  }
  Line("FileCaptures (in this process)", in_process, mb, csplit);
  std::printf("%34s %zu message files\n", "", in_process_files);
  if (wc > 0 && in_process > 0) std::printf("FileCaptures / wc -l: %.1f x\n", in_process / wc);
  Line("the mail cutter alone", cut, mb, csplit);
  std::printf("%34s %zu mails\n", "", cut_mails);
  if (!only_in_process) std::printf("\nheader definitions led by a conversion, %.1f MB capture (FileCaptures):\n", led_mb);
  for (int i = 0; i < 2 && !only_in_process; ++i) {
    std::printf("%2d definitions: %8.2f s %8.1f MB/s   %zu message files\n", kLed[i], led_seconds[i],
                led_mb / led_seconds[i], led_files[i]);
  }
  if (led_seconds[0] > 0 && led_seconds[1] > 0) std::printf("50 / 1: %.2f x\n", led_seconds[1] / led_seconds[0]);
  for (int i = 0; i < 2 && !only_in_process; ++i) {
    std::printf("%2d definitions, the cutter alone: %8.2f s %8.1f MB/s   %zu mails\n", kLed[i], led_cut[i],
                led_mb / led_cut[i], led_cut_mails[i]);
  }
  if (led_cut[0] > 0 && led_cut[1] > 0) std::printf("50 / 1, the cutter alone: %.2f x\n", led_cut[1] / led_cut[0]);

  velk::bench::KeepWhenAsked(keep, tree, root);
  return 0;
}
