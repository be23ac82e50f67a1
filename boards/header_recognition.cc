// Header recognition over ten lines.
#include "boards/header_recognition.h"

#include <algorithm>
#include <limits>

#include "text/strings.h"

namespace velk {
namespace {

/// Characters i..j (1-based, inclusive) of d; shorter where d ends.
std::string_view Piece(std::string_view d, size_t i, size_t j) {
  if (i > d.size()) return {};
  size_t end = std::min(j, d.size());
  return d.substr(i - 1, end - i + 1);
}

const PString kEmptyLine;

}  // namespace

const PString& LineAt(const MessageLines& lines, int offset) {
  if (offset < 0 || offset >= kWindowLines) return kEmptyLine;
  return lines[static_cast<size_t>(offset)];
}

bool HeaderApplies(const HeaderDefinition& h, const MessageLines& lines, const Scanner& scanner) {
  // Only whether each fits: the matches as views, no PString made.
  if (scanner.ScanView(LineAt(lines, h.IdLine).view(), h.IdPattern.view()).empty()) return false;
  for (auto it = h.MatchLines.rbegin(); it != h.MatchLines.rend(); ++it) {
    if (scanner.ScanView(LineAt(lines, it->Line).view(), it->Pattern.view()).empty()) return false;
  }
  return true;
}

std::optional<PString> FormDate(std::string_view d_in, int form, const MonthNames& months) {
  PString date;
  switch (form) {
    case 0:
      date = Piece(d_in, 1, 2);
      date += ".";
      date += Piece(d_in, 4, 5);
      date += ".";
      date += Piece(d_in, 7, 8);
      break;
    case 1: {
      PString d = UpperCase(d_in);
      std::string_view mon = Piece(d.view(), 4, 6);
      int m = 1;
      while (PosFrom(mon, months[m].view(), 1) == 0 && m < 12) ++m;
      date = Piece(d.view(), 1, 2);
      date += ".";
      date += TwoDigits(m).view();
      date += ".??";
      break;
    }
    case 2:
      date = Piece(d_in, 4, 5);
      date += ".";
      date += Piece(d_in, 1, 2);
      date += ".";
      date += Piece(d_in, 7, 8);
      break;
    case 3:
      date = Piece(d_in, 5, 6);
      date += ".";
      date += Piece(d_in, 3, 4);
      date += ".";
      date += Piece(d_in, 1, 2);
      break;
    default:
      return std::nullopt;
  }
  date.Cut(kIndexDateCapacity);
  return date;
}

const std::vector<uint32_t>& HeaderIndex::Candidates(const MessageLines& lines) {
  if (!made_ || call_macro_ != scanner_.CallMacro || index_.size() != definitions_.HeaderTable.size()) {
    index_ = WindowPatternIndex();
    for (const HeaderDefinition& h : definitions_.HeaderTable) index_.Add(h.IdLine, scanner_.Expand(h.IdPattern.view()).view());
    call_macro_ = scanner_.CallMacro;
    made_ = true;
  }
  return index_.Candidates(lines);
}

namespace {

// Every definition's number, for a recognition without an index.
const std::vector<uint32_t>& AllOf(size_t n, std::vector<uint32_t>& numbers) {
  numbers.resize(n);
  for (size_t k = 0; k < n; ++k) numbers[k] = static_cast<uint32_t>(k);
  return numbers;
}

}  // namespace

int RecognizeHeaderLines(const MessageLines& lines, const Definitions& definitions,
                         const MonthNames& months, const Scanner& scanner, int64_t size,
                         uint32_t file_time, IndexRecord& record, HeaderIndex* index) {
  const auto& table = definitions.HeaderTable;
  std::vector<uint32_t> all;
  for (const uint32_t k : index != nullptr ? index->Candidates(lines) : AllOf(table.size(), all)) {
    const HeaderDefinition& h = table[k];
    if (!HeaderApplies(h, lines, scanner)) continue;
    record.call = scanner.Scan(LineAt(lines, h.SenderLine), h.SenderPattern);
    record.call.Cut(kIndexCallCapacity);
    record.subject = scanner.Scan(LineAt(lines, h.TitleLine), h.TitlePattern);
    record.subject.Cut(kIndexSubjectCapacity);
    record.mark = 0;
    record.size = static_cast<int32_t>(
        std::clamp<int64_t>(size, 0, std::numeric_limits<int32_t>::max()));
    record.file_time = file_time;
    PString d = scanner.Scan(LineAt(lines, h.DateLine), h.DatePattern);
    if (auto date = FormDate(d.view(), h.DateForm, months)) record.date = *date;
    return static_cast<int>(k);
  }
  return -1;
}

}  // namespace velk
