// Recognising a stored message's header.
//
// The first ten lines of a message file (lines 0..9; lines the file lacks
// are empty) are matched against the header definitions of VELK.CFG in
// their order; the first definition whose identifying pattern and further
// line conditions all match fills the message's index record with sender,
// subject, date, size and file time.  A line offset outside 0..9 names an
// empty line.
//
// Dates are formed from the date pattern's capture d by the definition's
// date form (d[i..j] are characters i..j, 1-based; missing characters
// leave the piece shorter):
//   0  DD?MM?YY    d[1..2] "." d[4..5] "." d[7..8]
//   1  DD?MON      d[1..2] "." month number (two digits) ".??"; the month
//                  is the first of MonthNames whose text contains d[4..6]
//                  (of the upper-cased d), 12 when none does
//   2  MM?DD?YY    d[4..5] "." d[1..2] "." d[7..8]
//   3  YYMMDD      d[5..6] "." d[3..4] "." d[1..2]
//   other          the date stays as it was
// and cut to 8 characters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "config/definitions.h"
#include "config/settings.h"
#include "boards/index_record.h"
#include "platform/pstring.h"
#include "text/pattern_index.h"
#include "text/scanner.h"

namespace velk {

/// The ten lines a header is judged on (a message's first lines, or the
/// look-ahead window of capture extraction).
using MessageLines = std::array<PString, kWindowLines>;

/// Line `offset` of the lines; the empty text for an offset outside 0..9.
const PString& LineAt(const MessageLines& lines, int offset);

/// Whether definition h applies to the lines: its identifying pattern, then
/// its further line patterns from the last to the first, all match.
bool HeaderApplies(const HeaderDefinition& h, const MessageLines& lines, const Scanner& scanner);

/// The date text of date form `form` for the capture d, or nothing for a
/// form outside 0..3.
std::optional<PString> FormDate(std::string_view d, int form, const MonthNames& months);

/// The header table's Q patterns in a pattern index (text/pattern_index.h),
/// for recognising many messages: RecognizeHeaderLines then tries only the
/// definitions whose Q line holds the literal pieces of their Q pattern.
/// Made afresh when the scanner's call macro or the table's size changed.
class HeaderIndex {
 public:
  /// Both must outlive the index.
  HeaderIndex(const Definitions& definitions, const Scanner& scanner)
      : definitions_(definitions), scanner_(scanner) {}
  /// The numbers of the definitions that may apply to lines, ascending.
  const std::vector<uint32_t>& Candidates(const MessageLines& lines);

 private:
  const Definitions& definitions_;
  const Scanner& scanner_;
  WindowPatternIndex index_;
  bool made_ = false;
  PString call_macro_;  // the one index_ was made with
};

/// Fills record from the first applying definition of the table: call (cut
/// to 6), subject (cut to 80), mark 0, size and file time as given, and the
/// date unless the date form lies outside 0..3.  Returns the index of the
/// definition in the table, or -1 when none applies (the record then stays
/// exactly as it came).  With index (made over the same definitions and
/// scanner), only the definitions it names are tried, with the same result.
int RecognizeHeaderLines(const MessageLines& lines, const Definitions& definitions,
                         const MonthNames& months, const Scanner& scanner, int64_t size,
                         uint32_t file_time, IndexRecord& record, HeaderIndex* index = nullptr);

}  // namespace velk
