// Code extraction: copies the coder blocks found in stored messages into
// files of their own in CodePath.  Nothing is decoded.
//
// A block begins on a line where a code definition of VELK.CFG is
// recognised (its identifying pattern and its further line patterns, at
// offsets of a ten-line window over the message: line 0 the current line,
// 1..9 the next nine), and ends with the definition's end line (written to
// the file with end mode 0, left out with end mode 1), at the next
// recognised block, or at the end of the message.  Each block's file is
// named from the definition's templates: SingleTemplate for a one-part
// code (total 0 or 1), MultiTemplate otherwise, its first %-directive
// taking the coded file's name and its second the part number ("%s.%3d"
// gives TEST.002 for part 2 of TEST).  With Increment 1 an existing file is
// never overwritten: a counter takes the part number's place in
// MultiTemplate until a free name is found; a MultiTemplate that gives the
// same name whatever the counter cannot find one, and that block's file
// cannot be created.
//
// Output files are never written through a symbolic link: a new name is
// created exclusively, an existing one (Increment 0) is emptied only when
// it is a regular file.  A link, a directory or a device at the name is
// named in a notice and the block is not written (Increment 1 counts on
// past it); the scan goes on.
//
// The coded file's name comes from the mail, so it is reduced to one safe
// file name (no separator, drive, "..", control character; a "%" becomes
// "_" so that it cannot take the part number) before it forms a path:
// every file written lies directly in CodePath.  A name that
// reduces to nothing cannot be created, as a name the file system refuses.
//
// Output files are text: each line of the block followed by CR LF.
//
// Nothing here waits for a key, so the window is brought to the terminal
// whenever a block starts or ends and when the scan is done.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "config/definitions.h"
#include "boards/board_store.h"
#include "platform/files.h"
#include "platform/pstring.h"
#include "code/code_cutter.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace velk {

/// The output file name of a block: FormatOne(FormatOne(template, name),
/// number), template SingleTemplate when total is 0 or 1, else
/// MultiTemplate.  Exposed for tests.
PString CodeFileName(const CodeDefinition& code, const PString& code_name, int32_t part,
                     int32_t total);

/// What a message list lends the extraction of its marked messages.
struct CodeListAccess {
  IndexTable* table = nullptr;
  /// The current board's directory (GenPath + name, no trailing "\").
  PString board_directory;
  int* cursor = nullptr;
  int* top = nullptr;
  /// Redraws the list after cursor and top were set.
  std::function<void()> redraw_list;
};

class CodeExtractor : private CodeSink {
 public:
  CodeExtractor(UiKit& ui, const FileSystem& fs, const std::vector<CodeDefinition>& codes,
                const Scanner& scanner);

  /// Scans one message file (full path) and writes every block found.  An
  /// empty path returns at once.  A message file that cannot be opened, or
  /// an output file that cannot be created, ends the program with a fatal
  /// message; a write error with a run-time error.
  void ExtractCodes(const PString& message_file);

  /// ExtractCodes on the marked messages of the list (in list order; the
  /// cursor stands on the last record afterwards), or on the message
  /// under the cursor when none is marked.
  void ExtractCodesFromList(const CodeListAccess& list);

  /// The output files written since the extractor was made (CodePath +
  /// file name), in order.
  const std::vector<PString>& written() const { return written_; }

 private:
  // The drawing and the output files of the blocks CutCodes finds.
  void StartBlock(const CodeBlock& block);
  void LineBegins() override;
  void BlockBegins(const CodeBlock& block) override;
  void BlockLine(const PString& line, int line_number) override;
  void BlockEnds(bool by_end_line) override;

  UiKit& ui_;
  const FileSystem& fs_;
  const std::vector<CodeDefinition>& codes_;
  const Scanner& scanner_;
  std::vector<PString> written_;
  TextWriter out_;
  const CodeDefinition* current_ = nullptr;  // of the open block
};

}  // namespace velk
