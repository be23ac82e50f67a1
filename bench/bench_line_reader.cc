// Lines per second of ReadTextLine over a generated 100 MB capture in
// /tmp, buffered (LineReader) and one read per line, beside the time
// `wc -l` needs for the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/capture_gen.h"
#include "platform/files.h"
#include "platform/pstring.h"
#include "text/line_reader.h"

namespace {

std::string g_path;
int64_t g_bytes = 0;

void CountLines(benchmark::State& state, bool buffered) {
  int64_t lines = 0;
  for (auto _ : state) {
    velk::ByteFile file;
    if (file.OpenHost(g_path, velk::ByteFile::Mode::kRead) != 0) {
      state.SkipWithError("cannot open the capture");
      return;
    }
    velk::PString line;
    int64_t n = 0;
    if (buffered) {
      velk::LineReader reader(file);
      while (!reader.Eof()) {
        velk::ReadTextLine(reader, line);
        ++n;
      }
    } else {
      const int64_t size = file.Size();
      while (file.Position() < size) {
        velk::ReadTextLine(file, line);
        ++n;
      }
    }
    benchmark::DoNotOptimize(line);
    lines += n;
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * g_bytes);
}

void BM_ReadTextLine_LineReader(benchmark::State& state) { CountLines(state, true); }
void BM_ReadTextLine_OneReadPerLine(benchmark::State& state) { CountLines(state, false); }

void BM_WcL(benchmark::State& state) {
  for (auto _ : state) {
    if (velk::bench::WcSeconds(g_path) < 0) state.SkipWithError("wc -l failed");
  }
  state.SetBytesProcessed(state.iterations() * g_bytes);
}

}  // namespace

BENCHMARK(BM_ReadTextLine_LineReader)->Name("ReadTextLine (LineReader)")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WcL)->Name("wc -l")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadTextLine_OneReadPerLine)->Name("ReadTextLine (one read per line)")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_path = "/tmp/velk-bench-capture.txt";
  g_bytes = velk::bench::WriteCaptureFile(g_path, 100 << 20);
  if (g_bytes == 0) {
    std::fprintf(stderr, "cannot write %s\n", g_path.c_str());
    return 1;
  }
  std::printf("capture: %s, %lld bytes; wc -l once: %.1f ms\n", g_path.c_str(), static_cast<long long>(g_bytes),
              velk::bench::WcSeconds(g_path) * 1000.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(g_path.c_str());
  return 0;
}
