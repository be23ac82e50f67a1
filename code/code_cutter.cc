#include "code/code_cutter.h"

#include "text/line_window.h"
#include "text/strings.h"

namespace velk {

void CutCodes(LineReader& reader, const std::vector<CodeDefinition>& codes, const Scanner& scanner,
              CodeSink& sink) {
  LineWindow window(reader);
  const CodeDefinition* current = nullptr;  // of the open block
  bool in_code = false;
  int line_number = 0;
  while (window.Next()) {
    sink.LineBegins();
    for (const CodeDefinition& c : codes) {
      if (!Matched(scanner.Scan(window.At(c.IdLine), c.IdPattern))) continue;
      bool all = true;
      for (int m = c.MatchCount() - 1; m >= 0 && all; --m) {
        const LinePattern& lp = c.MatchLines[static_cast<size_t>(m)];
        all = Matched(scanner.Scan(window.At(lp.Line), lp.Pattern));
      }
      if (!all) continue;
      if (in_code) sink.BlockEnds(false);
      CodeBlock block;
      block.code = &c;
      block.name = scanner.Scan(window.At(c.NameLine), c.NamePattern);
      block.part = ParseNumber(scanner.Scan(window.At(c.PartLine), c.PartPattern));
      block.total = ParseNumber(scanner.Scan(window.At(c.TotalLine), c.TotalPattern));
      sink.BlockBegins(block);
      current = &c;
      in_code = true;
      line_number = 1;
      break;
    }
    if (!in_code) continue;
    const CodeDefinition& d = *current;
    const PString& line = window[0];
    if (d.EndMode == 1 && Matched(scanner.Scan(line, d.EndPattern))) {
      sink.BlockEnds(true);
      in_code = false;
    }
    sink.BlockLine(line, line_number);
    ++line_number;
    if (in_code && d.EndMode != 1 && Matched(scanner.Scan(line, d.EndPattern))) {
      sink.BlockEnds(true);
      in_code = false;
    }
  }
  if (in_code) sink.BlockEnds(false);
}

}  // namespace velk
