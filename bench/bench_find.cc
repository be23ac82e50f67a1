// Speed of the search of every board (velk FIND, the board menu's "/"):
// generated boards of about 1 GB (200 boards of 999 messages of about 5 KB,
// the most a VELK installation holds, with their index files), searched on
// a warm page cache for a term in one message of a thousand, with one
// thread and with the default number, and the same files searched by
// `grep -ril` (LC_ALL=C, grep's fastest case) as a yardstick.  Also the
// case-folded finder alone over text in memory.
//
//   bench_find [megabytes]   default 1000
//   bench_find --keep        the boards stay (their directory is printed)
//   bench_find --dir <dir>   searches the boards an earlier --keep left
//
// Prints seconds, MB/s and the files found by each; asserts nothing.
// Everything lives in a temporary directory that is removed at the end.
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/definitions.h"
#include "config/settings.h"
#include "bench/bench_support.h"
#include "bench/capture_gen.h"
#include "boards/board_store.h"
#include "boards/index_record.h"
#include "terminal/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "search/board_search.h"
#include "search/fold_search.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace {

namespace fs = std::filesystem;
using velk::bench::Rng;

constexpr int kBoards = 200;
constexpr int kMessagesPerBoard = 999;
constexpr const char* kTerm = "wasserturm";

const char* const kWords[] = {"Rundspruch", "Relais",  "Treffen",   "Antenne", "Packet", "Mailbox",
                              "Frequenz",   "Baken",   "Contest",   "QSL",     "die",    "der",
                              "und",        "mit",     "auf",       "f\x81r",  "Sonntag", "Ortsverband",
                              "Digipeater", "\x8E" "rger", "Gr\x81\xE1" "e", "Funkamateure", "Peilung", "73"};

std::string Words(Rng& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kWords[rng.Below(sizeof kWords / sizeof kWords[0])];
  }
  return s;
}

// Writes the boards; gives the bytes of the message files and the number
// of messages that hold the term.
int64_t WriteBoards(const fs::path& drive, int64_t target, int* planted) {
  Rng rng(1994);
  const int64_t per_message = target / (kBoards * kMessagesPerBoard);
  int64_t total = 0;
  *planted = 0;
  for (int b = 0; b < kBoards; ++b) {
    char board[16];
    std::snprintf(board, sizeof board, "RUB%03d", b);
    const fs::path dir = drive / "MAIL" / board;
    fs::create_directories(dir);
    std::vector<velk::IndexRecord> records;
    for (int m = 1; m <= kMessagesPerBoard; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "%s.%03d", board, m);
      velk::IndexRecord r;
      r.call = "QQ" + std::to_string(rng.Below(10)) + "ABC";
      r.subject = velk::PString(Words(rng, 4), 80);
      r.date = "12.03.94";
      r.file_name = name;
      std::string text = r.call.str() + " > " + board + " 12.03.94 18:22 40 Zeilen\r\nTitel: " + r.subject.str() + "\r\n";
      bool plant = rng.Below(1000) == 0;
      const int64_t plant_at = static_cast<int64_t>(rng.Below(static_cast<uint32_t>(per_message)));
      while (static_cast<int64_t>(text.size()) < per_message) {
        if (plant && static_cast<int64_t>(text.size()) >= plant_at) {
          text += "Treffpunkt am Wasserturm\r\n";
          ++*planted;
          plant = false;
        }
        text += Words(rng, 4 + static_cast<int>(rng.Below(8))) + "\r\n";
      }
      r.size = static_cast<int32_t>(text.size());
      std::ofstream(dir / name, std::ios::binary) << text;
      total += static_cast<int64_t>(text.size());
      records.push_back(r);
    }
    std::ofstream(drive / "INDEX" / (std::string(board) + ".Dir"), std::ios::binary) << velk::EncodeIndexFile(records);
  }
  return total;
}

// `grep -ril` over the boards, timed; *files gets the number it lists.
double Grep(const fs::path& mail, const fs::path& out, size_t* files) {
  const std::string cmd = "LC_ALL=C grep -ril " + std::string(kTerm) + " '" + mail.string() + "' > '" + out.string() + "'";
  auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = velk::bench::SecondsSince(t0);
  std::ifstream in(out);
  std::string line;
  *files = 0;
  while (std::getline(in, line)) ++*files;
  return rc == 0 ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t megabytes = 1000;
  bool keep = false;
  std::string reuse;  // --dir <path>: the boards of an earlier --keep
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep") {
      keep = true;
    } else if (a == "--dir" && i + 1 < argc) {
      reuse = argv[++i];
    } else {
      megabytes = std::atoll(a.c_str());
    }
  }
  if (megabytes <= 0) megabytes = 1000;

  // The finder alone, in memory.
  {
    std::string text = velk::bench::CaptureChunk(256u << 20);
    const velk::FoldedFinder finder(kTerm);
    auto t0 = std::chrono::steady_clock::now();
    size_t n = 0;
    for (size_t at = finder.Find(text); at != velk::FoldedFinder::npos; at = finder.Find(text, at + 1)) ++n;
    const double s = velk::bench::SecondsSince(t0);
    std::printf("finder in memory: %.0f MB in %.3f s, %.0f MB/s (%zu hits)\n", text.size() / 1e6, s,
                text.size() / 1e6 / s, n);
  }

  velk::testing::TempTree tree("velk-bench-find");
  if (reuse.empty() && tree.path().empty()) return 1;
  const fs::path root(reuse.empty() ? fs::path(tree.path()) : fs::path(reuse));
  const fs::path drive = root / "drive-c";
  int64_t bytes = 0;
  if (reuse.empty()) {
    fs::create_directories(drive / "MAIL");
    fs::create_directories(drive / "INDEX");
    int planted = 0;
    auto t0 = std::chrono::steady_clock::now();
    bytes = WriteBoards(drive, megabytes * 1000 * 1000, &planted);
    std::printf("boards: %.0f MB in %d boards of %d messages, the term in %d of them (written in %.1f s)\n",
                static_cast<double>(bytes) / 1e6, kBoards, kMessagesPerBoard, planted, velk::bench::SecondsSince(t0));
  } else {
    keep = true;
    for (const auto& e : fs::recursive_directory_iterator(drive / "MAIL")) {
      if (e.is_regular_file()) bytes += static_cast<int64_t>(e.file_size());
    }
    std::printf("boards: %.0f MB in %s\n", static_cast<double>(bytes) / 1e6, reuse.c_str());
  }
  const double mb = static_cast<double>(bytes) / 1e6;

  velk::Settings settings;
  settings.GenPath = "C:\\MAIL\\";
  settings.IndexPath = "C:\\INDEX\\";
  velk::ColorScheme colors;
  velk::MonthNames months;
  velk::Definitions definitions;
  velk::Scanner scanner;
  velk::FileSystem fsys(velk::Environment{{"VELK_DRIVE_C", drive.string()}});
  velk::Console console(std::make_unique<velk::ScriptedBackend>());
  velk::HeapAccount heap(int64_t{4} << 30);
  velk::UiKit ui(console, settings, colors, heap);
  velk::BoardStore store(fsys, settings, definitions, months, scanner, ui.heap, ui.reporter);
  store.LoadBoardList();
  store.SortBoardList();
  std::vector<int> every;
  for (int i = 1; i <= store.list().count(); ++i) every.push_back(i);

  // Best of three, after a run that warms the page cache; with one thread
  // and with the default number.
  for (int workers : {1, velk::WorkerPool::DefaultWorkers()}) {
  double best = 1e9;
  size_t files = 0;
  for (int run = 0; run < 4; ++run) {
    std::set<std::string> found;
    velk::BoardSearch search(store, workers);
    auto t = std::chrono::steady_clock::now();
    search.Search(
        kTerm, every,
        [&](const velk::MessageHit& h) {
          found.insert(h.path.str());
          return true;
        },
        [](const velk::PString&, int) {});
    const double s = velk::bench::SecondsSince(t);
    if (run > 0 && s < best) best = s;
    files = found.size();
  }
  std::printf("velk search, %d thread%s %*s %7.3f s %8.0f MB/s   %zu files\n", workers, workers == 1 ? " " : "s",
              6, "(warm)", best, mb / best, files);
  }

  double grep_best = 1e9;
  size_t grep_files = 0;
  for (int run = 0; run < 4; ++run) {
    const double s = Grep(drive / "MAIL", root / "grep.out", &grep_files);
    if (s < 0) {
      grep_best = -1;
      break;
    }
    if (run > 0 && s < grep_best) grep_best = s;
  }
  if (grep_best > 0) {
    std::printf("%-28s %7.3f s %8.0f MB/s   %zu files\n", "grep -ril (LC_ALL=C, warm)", grep_best,
                mb / grep_best, grep_files);
  } else {
    std::printf("grep -ril failed\n");
  }

  velk::bench::KeepWhenAsked(keep, tree, root);
  return 0;
}
