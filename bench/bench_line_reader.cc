// Lines per second of ReadTextLine over generated 100 MB captures in /tmp
// (CR LF line ends, LF alone, CR alone), buffered (LineReader) and one
// read per line, beside the time `wc -l` needs for the CR LF file in the
// same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/capture_gen.h"
#include "platform/files.h"
#include "platform/pstring.h"
#include "text/line_reader.h"

namespace {

struct Capture {
  const char* name;
  const char* line_end;  // "" for the generator's own (CR LF, the odd CR)
  std::string path;
  int64_t bytes = 0;
};

Capture g_captures[] = {
    {"CR LF", "", "/tmp/velk-bench-capture.txt"},
    {"LF", "\n", "/tmp/velk-bench-capture-lf.txt"},
    {"CR", "\r", "/tmp/velk-bench-capture-cr.txt"},
};

void CountLines(benchmark::State& state, const Capture& capture, bool buffered) {
  int64_t lines = 0;
  for (auto _ : state) {
    velk::ByteFile file;
    if (file.OpenHost(capture.path, velk::ByteFile::Mode::kRead) != 0) {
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
  state.SetBytesProcessed(state.iterations() * capture.bytes);
}

void BM_WcL(benchmark::State& state) {
  for (auto _ : state) {
    if (velk::bench::WcSeconds(g_captures[0].path) < 0) state.SkipWithError("wc -l failed");
  }
  state.SetBytesProcessed(state.iterations() * g_captures[0].bytes);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (Capture& c : g_captures) {
    c.bytes = velk::bench::WriteCaptureFile(c.path, 100 << 20, c.line_end);
    if (c.bytes == 0) {
      std::fprintf(stderr, "cannot write %s\n", c.path.c_str());
      return 1;
    }
    std::printf("capture (%s): %s, %lld bytes\n", c.name, c.path.c_str(), static_cast<long long>(c.bytes));
  }
  std::printf("wc -l once: %.1f ms\n", velk::bench::WcSeconds(g_captures[0].path) * 1000.0);
  for (const Capture& c : g_captures) {
    benchmark::RegisterBenchmark((std::string("ReadTextLine (LineReader, ") + c.name + ")").c_str(),
                                 [&c](benchmark::State& st) { CountLines(st, c, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
  }
  benchmark::RegisterBenchmark("wc -l", BM_WcL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  benchmark::RegisterBenchmark("ReadTextLine (one read per line, CR LF)",
                               [](benchmark::State& st) { CountLines(st, g_captures[0], false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Capture& c : g_captures) std::remove(c.path.c_str());
  return 0;
}
