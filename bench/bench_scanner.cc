// ScanPattern calls per second on a mix of header and prompt patterns over
// the lines of a generated capture (as a PString result, as a view, and
// with the literal-prefix pre-check), beside the time `wc -l` needs for the
// same lines as a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/capture_gen.h"
#include "platform/pstring.h"
#include "text/line_reader.h"
#include "text/scanner.h"

namespace {

const char* const kPatterns[] = {
    "%s > %s %s %s %d Zeilen", "From: %s",       "(%d) %s de %M>", "fm %s to %s ctl %3s",
    "~~fm %s to %s ctl %3s",   "To  : %s @ %s",  "Subj: %[^~]",    "%d %s %d %s %s",
    "%s de %M>",               "73 de %s",       "Msg# %d",        "%[^:]: fm %s to %s",
};
constexpr std::string_view kCall = "QQ1ABC";

std::string g_path;
std::string g_text;
std::vector<velk::PString> g_lines;
std::vector<velk::PString> g_patterns;  // held as PStrings, as the definition tables hold them

// Every pattern on every line.  kView: the view form (no PString per
// call); kPrefix: as capture extraction may do it, a pattern whose literal
// prefix the line lacks is not scanned.
template <bool kView, bool kPrefix>
void BM_Scan(benchmark::State& state) {
  std::vector<velk::PString> prefixes;
  for (const velk::PString& p : g_patterns) prefixes.push_back(velk::LiteralPrefix(p, kCall));
  int64_t calls = 0;
  int64_t matches = 0;
  for (auto _ : state) {
    for (const velk::PString& line : g_lines) {
      for (size_t i = 0; i < g_patterns.size(); ++i) {
        if (kPrefix && !line.view().starts_with(prefixes[i].view())) continue;
        if (kView) {
          matches += !velk::ScanPatternView(line, g_patterns[i], kCall).empty();
        } else {
          matches += !velk::ScanPattern(line, g_patterns[i], kCall).empty();
        }
      }
    }
    calls += static_cast<int64_t>(g_lines.size() * g_patterns.size());
  }
  benchmark::DoNotOptimize(matches);
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(calls / static_cast<int64_t>(g_patterns.size())),
                                                 benchmark::Counter::kIsRate);
}

void BM_WcL(benchmark::State& state) {
  for (auto _ : state) {
    if (velk::bench::WcSeconds(g_path) < 0) state.SkipWithError("wc -l failed");
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(g_lines.size() * state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Scan<false, false>)->Name("ScanPattern")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scan<true, false>)->Name("ScanPatternView")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scan<true, true>)->Name("ScanPatternView+LiteralPrefix")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WcL)->Name("wc -l")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_path = "/tmp/velk-bench-scanner.txt";
  for (const char* p : kPatterns) g_patterns.emplace_back(p);
  g_text = velk::bench::CaptureChunk(8 << 20);
  velk::MemorySource src(g_text);
  velk::LineReader reader(src);
  velk::PString line;
  while (!reader.Eof()) {
    reader.ReadTextLine(line);
    g_lines.push_back(line);
  }
  std::FILE* f = std::fopen(g_path.c_str(), "wb");
  if (!f || std::fwrite(g_text.data(), 1, g_text.size(), f) != g_text.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", g_path.c_str());
    return 1;
  }
  std::printf("lines: %zu from %zu bytes, %zu patterns; wc -l once on %s: %.1f ms\n", g_lines.size(), g_text.size(),
              std::size(kPatterns), g_path.c_str(), velk::bench::WcSeconds(g_path) * 1000.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(g_path.c_str());
  return 0;
}
