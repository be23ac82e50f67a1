// Browsing speed: opening a board of 9,999 records, opening the lister on
// a 2,000-line file, and the bytes the terminal renderer writes for one
// cursor step in the message list and one line of scrolling in the lister.
// Prints timings and byte counts; asserts nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "boards/board_store.h"
#include "browser/message_list.h"
#include "lister/lister.h"
#include "tests/screen_kit.h"
#include "terminal/keys.h"
#include "terminal/renderer.h"

namespace velk {
namespace {

std::vector<IndexRecord> Records(int n) {
  std::vector<IndexRecord> v;
  v.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    IndexRecord r;
    r.call = PString("QQ" + std::to_string(i % 10) + "ABC", 6);
    r.subject = PString("Rundspruch Nummer " + std::to_string(i) + " zum Thema Relaisfunkstellen", 80);
    char file[16];
    std::snprintf(file, sizeof file, "ALLE.%03d", i % 999 + 1);
    r.file_name = file;
    r.size = 1000 + i;
    r.date = "12.05.94";
    r.mark = static_cast<uint8_t>(i % 7 == 0);
    v.push_back(r);
  }
  return v;
}

std::string TextLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += "Zeile " + std::to_string(i) + ": de QQ1ABC, Rundspruch ueber den Stand der Digipeater im Gebiet\r\n";
  }
  return s;
}

// One board with n records; the list object ready to open it.
struct BoardFixture {
  explicit BoardFixture(int n, std::vector<int> keys = {})
      : kit(std::move(keys)), store(kit.fs, kit.settings, definitions, months, scanner, kit.ui.heap, kit.ui.reporter),
        list(kit.ui, kit.fs, store, definitions, scanner) {
    kit.settings.GenPath = "C:\\MAIL\\";
    kit.settings.IndexPath = "C:\\INDEX\\";
    kit.WriteHostFile("MAIL/ALLE/ALLE.001", "x\r\n");
    kit.WriteHostFile("INDEX/ALLE.Dir", EncodeIndexFile(Records(n)));
    store.LoadBoardList();
    store.list().current = store.FindBoard("ALLE");
  }
  testing::ScreenKit kit;
  Definitions definitions;
  MonthNames months;
  Scanner scanner;
  BoardStore store;
  MessageList list;
};

void BM_OpenBoard9999(benchmark::State& state) {
  BoardFixture f(9999);
  for (auto _ : state) {
    f.store.LoadIndex(f.store.IndexFilePath().view());
    f.list.RedrawList();
    benchmark::DoNotOptimize(f.store.index().count);
  }
  state.counters["records"] = f.store.index().count;
}
BENCHMARK(BM_OpenBoard9999)->Unit(benchmark::kMillisecond);

void BM_ListerOpen2000Lines(benchmark::State& state) {
  testing::ScreenKit kit;
  kit.WriteHostFile("T.TXT", TextLines(2000));
  Lister lister(kit.ui, kit.fs);
  for (auto _ : state) {
    lister.RunLister("C:\\T.TXT");  // input has ended: Esc at once
    benchmark::DoNotOptimize(lister.count());
  }
  state.counters["lines"] = lister.count();
}
BENCHMARK(BM_ListerOpen2000Lines)->Unit(benchmark::kMillisecond);

void BM_ListCursorStepBytes(benchmark::State& state) {
  std::vector<int> keys(40, key::kDown);
  BoardFixture f(9999, keys);
  f.list.RunMessageList();
  const testing::ScreenKit& k = f.kit;
  size_t most = 0, total = 0, steps = 0;
  // Steps 1..21 move inside the page; later ones scroll.
  for (size_t i = 0; i + 1 <= 21; ++i) {
    const size_t n = testing::RenderedBytes(k.Shot(i), k.Shot(i + 1), k.MovesAt(i + 1));
    most = std::max(most, n);
    total += n;
    ++steps;
  }
  for (auto _ : state) benchmark::DoNotOptimize(testing::RenderedBytes(k.Shot(3), k.Shot(4), k.MovesAt(4)));
  state.counters["max_bytes"] = static_cast<double>(most);
  state.counters["mean_bytes"] = static_cast<double>(total) / static_cast<double>(steps);
}
BENCHMARK(BM_ListCursorStepBytes)->Iterations(1);

void BM_ListerLineScrollBytes(benchmark::State& state) {
  std::vector<int> keys(30, key::kDown);
  for (int i = 0; i < 10; ++i) keys.push_back(key::kUp);
  testing::ScreenKit kit(keys);
  kit.WriteHostFile("T.TXT", TextLines(200));
  Lister lister(kit.ui, kit.fs);
  lister.RunLister("C:\\T.TXT");
  size_t most = 0, total = 0;
  for (size_t i = 0; i < 40; ++i) {
    const size_t n = testing::RenderedBytes(kit.Shot(i), kit.Shot(i + 1), kit.MovesAt(i + 1));
    most = std::max(most, n);
    total += n;
  }
  for (auto _ : state) benchmark::DoNotOptimize(testing::RenderedBytes(kit.Shot(3), kit.Shot(4), kit.MovesAt(4)));
  state.counters["max_bytes"] = static_cast<double>(most);
  state.counters["mean_bytes"] = static_cast<double>(total) / 40.0;
}
BENCHMARK(BM_ListerLineScrollBytes)->Iterations(1);

}  // namespace
}  // namespace velk

BENCHMARK_MAIN();
