// Fuzzes the configuration reader with arbitrary VELK.CFG bytes (binary
// bytes, NUL, over-long lines, blocks without "}") and a heap that is
// sometimes small, so the memory checks end it too.  A fatal end (a table
// limit, memory short) is a proper outcome; anything else that escapes, a
// sanitizer report or a table over its limit is a finding.  The definitions
// read are then used on the input's own lines, as capture extraction would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config_reader.h"
#include "config/definitions.h"
#include "fuzz/fuzz_check.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/scanner.h"
#include "text/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Layout: [heap byte] file bytes.  Heap byte below 128: plenty of heap.
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  velk::HeapAccount heap(data[0] < 128 ? int64_t{1} << 30 : int64_t{data[0] - 128} * 2000);

  velk::Configuration config;
  velk::Scanner scanner;
  velk::ConfigReaderContext context;
  context.scanner = &scanner;
  context.heap = &heap;
  try {
    velk::ConfigReader reader(config, context);
    reader.ReadText(bytes);
  } catch (const velk::ProgramEnd& end) {
    FUZZ_CHECK(end.kind == velk::EndKind::kFatal);
    return 0;
  }

  const velk::Definitions& d = config.definitions;
  FUZZ_CHECK(d.PromptTable.size() <= velk::kMaxPrompts);
  FUZZ_CHECK(d.HeaderTable.size() <= velk::kMaxHeaders);
  FUZZ_CHECK(d.CodeTable.size() <= velk::kMaxCodes);
  for (const velk::HeaderDefinition& h : d.HeaderTable) {
    FUZZ_CHECK(h.Prompts.size() <= velk::kMaxHeaderPrompts);
    FUZZ_CHECK(h.MatchLines.size() <= velk::kMaxHeaderMatchLines);
  }
  for (const velk::CodeDefinition& c : d.CodeTable) FUZZ_CHECK(c.MatchLines.size() <= velk::kMaxCodeMatchLines);

  // The input's first lines as a ten-line window; offsets outside it
  // stand for an empty line.
  velk::PString window[velk::kWindowLines];
  velk::MemorySource src(bytes);
  velk::LineReader lines(src);
  for (int i = 0; i < velk::kWindowLines && !lines.Eof(); ++i) lines.ReadTextLine(window[i]);
  auto at = [&](int line) { return velk::LineInWindow(line) ? window[line].view() : std::string_view(); };
  size_t matched = 0;
  for (const velk::PromptDefinition& p : d.PromptTable) matched += !scanner.Scan(window[0], p.Pattern).empty();
  for (const velk::HeaderDefinition& h : d.HeaderTable) {
    matched += !scanner.Scan(at(h.IdLine), h.IdPattern).empty();
    for (const velk::LinePattern& m : h.MatchLines) matched += !scanner.Scan(at(m.Line), m.Pattern).empty();
    matched += !scanner.Scan(at(h.TitleLine), h.TitlePattern).empty();
    matched += !scanner.Scan(at(h.BoardLine), h.BoardPattern).empty();
  }
  for (const velk::CodeDefinition& c : d.CodeTable) {
    matched += !scanner.Scan(at(c.IdLine), c.IdPattern).empty();
    velk::PString name = c.SingleTemplate;
    velk::FormatOne(name, window[0]);
  }
  FUZZ_CHECK(matched <= 10000);
  return 0;
}
