// The code cutter: which lines of a message are coded blocks.  It moves a
// ten-line window over the lines; a block begins where a code definition's
// id and match patterns fit (its name, part and total read from the
// window), and ends at the line its end pattern fits (end mode 1: that
// line is the block's no longer; otherwise it is its last), at the next
// block's beginning or at the end of the lines.  It draws and writes
// nothing: a CodeSink is told, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "config/definitions.h"
#include "platform/pstring.h"
#include "text/line_reader.h"
#include "text/scanner.h"

namespace velk {

struct CodeBlock {
  const CodeDefinition* code = nullptr;
  PString name;  // as the name pattern gives it
  int32_t part = 0;
  int32_t total = 0;
};

class CodeSink {
 public:
  virtual ~CodeSink() = default;
  /// Before each line of the window becomes the current one.
  virtual void LineBegins() {}
  /// A block begins at the current line.
  virtual void BlockBegins(const CodeBlock& block) = 0;
  /// The current line, line_number-th from its block's first (1); with
  /// end mode 1 this is also told of the end line, after BlockEnds.
  virtual void BlockLine(const PString& line, int line_number) = 0;
  /// The block ends: at its end line (by_end_line), or at the next block's
  /// beginning or the end of the lines.
  virtual void BlockEnds(bool by_end_line) = 0;
};

/// Cuts the lines of reader into the blocks of codes.
void CutCodes(LineReader& reader, const std::vector<CodeDefinition>& codes, const Scanner& scanner,
              CodeSink& sink);

}  // namespace velk
