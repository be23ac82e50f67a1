// Browsing speed: opening a board of 9,999 records, opening and leaving its
// message list (time, and how far the process's resident size grows above
// what it was before the list opened), opening the lister on a 2,000-line
// file, and the bytes the terminal renderer writes for one cursor step in
// the message list and one line of scrolling in the lister.  Prints timings
// and byte counts; asserts nothing.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <fstream>
#include <string>
#include <vector>

#include "boards/board_store.h"
#include "browser/message_list.h"
#include "lister/lister.h"
#include "tests/screen_kit.h"
#include "terminal/keys.h"
#include "terminal/renderer.h"

// Every allocation of the process counted: the bytes held now and the most
// held since the last ResetHeapPeak.
namespace heap_count {
size_t held = 0;
size_t peak = 0;
}  // namespace heap_count

void* operator new(size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  heap_count::held += malloc_usable_size(p);
  heap_count::peak = std::max(heap_count::peak, heap_count::held);
  return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  heap_count::held -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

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

// One board with n records and the message files they name (999 at most);
// the list object ready to open it.
struct BoardFixture {
  explicit BoardFixture(int n, std::vector<int> keys = {})
      : kit(std::move(keys)), store(kit.fs, kit.settings, definitions, months, scanner, kit.ui.heap, kit.ui.reporter),
        list(kit.ui, kit.fs, store, definitions, scanner) {
    kit.settings.GenPath = "C:\\MAIL\\";
    kit.settings.IndexPath = "C:\\INDEX\\";
    for (int i = 1; i <= std::min(n, 999); ++i) kit.WriteHostFile("MAIL/ALLE/ALLE." + MessageNumberText(i).str(), "x\r\n");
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

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
long StatusKilobytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// The peak resident size set back to what the process holds now.
void ResetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_OpenLeaveList9999(benchmark::State& state) {
  BoardFixture f(9999);
  struct stat index_before {};
  const std::string index = f.kit.dir.At("INDEX/ALLE.Dir");
  stat(index.c_str(), &index_before);
  // The first opening: the most the process held above what it held
  // before, on its heap and resident.  Large blocks are mapped and given
  // back at once (no threshold learnt from the fixture's own blocks), so
  // the resident size shows them.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  malloc_trim(0);
  ResetPeakResident();
  const long before = StatusKilobytes("VmRSS");
  const size_t heap_before = heap_count::held;
  heap_count::peak = heap_before;
  const auto t0 = std::chrono::steady_clock::now();
  f.list.RunMessageList();  // no keys: the list is left at once
  const double first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const long peak = StatusKilobytes("VmHWM");
  const size_t heap_peak = heap_count::peak;
  struct stat index_after {};
  stat(index.c_str(), &index_after);
  for (auto _ : state) {
    f.list.RunMessageList();
    benchmark::DoNotOptimize(f.store.index().count);
  }
  state.counters["records"] = f.store.index().count;
  state.counters["rss_growth_kB"] = static_cast<double>(peak - before);
  state.counters["first_ms"] = first_ms;
  state.counters["heap_growth_kB"] = static_cast<double>(heap_peak - heap_before) / 1024.0;
  // Left unchanged: the index file is the one it was (a rewrite would
  // have replaced it by another).
  state.counters["index_written"] = index_before.st_ino != index_after.st_ino ||
                                    index_before.st_mtim.tv_nsec != index_after.st_mtim.tv_nsec ||
                                    index_before.st_mtim.tv_sec != index_after.st_mtim.tv_sec;
}
BENCHMARK(BM_OpenLeaveList9999)->Unit(benchmark::kMillisecond);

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
  // Every step of the 40, scrolls too, as a terminal that showed the frames
  // one after the other gets them.
  const std::vector<size_t> live = testing::RenderedSteps(k, 0, 40);
  state.counters["live_max_bytes"] = static_cast<double>(*std::max_element(live.begin(), live.end()));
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
  const std::vector<size_t> live = testing::RenderedSteps(kit, 0, 40);
  state.counters["live_max_bytes"] = static_cast<double>(*std::max_element(live.begin(), live.end()));
}
BENCHMARK(BM_ListerLineScrollBytes)->Iterations(1);

}  // namespace
}  // namespace velk

BENCHMARK_MAIN();
