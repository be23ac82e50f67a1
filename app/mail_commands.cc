// EXPORT and FIND.
#include "app/mail_commands.h"

#include "errors/error_report.h"
#include "export/board_export.h"
#include "platform/cp437.h"
#include "platform/program_end.h"
#include "search/board_search.h"

namespace velk {
namespace {

constexpr int kFindHits = 0;
constexpr int kFindNoHits = 1;
constexpr int kFindError = 2;
constexpr size_t kOutputChunk = 64 * 1024;

void AppendField(std::string& line, std::string_view field) {
  for (char c : field) line.push_back(c == '\t' || c == '\x07' || c == '\x08' ? ' ' : c);
}

}  // namespace

std::string FindLine(const MessageHit& h) {
  std::string line;
  AppendField(line, h.board.view());
  line.push_back('\t');
  AppendField(line, h.file_name.view());
  line.push_back('\t');
  AppendField(line, h.call.view());
  line.push_back('\t');
  AppendField(line, h.date.view());
  line.push_back('\t');
  AppendField(line, h.subject.view());
  line.push_back('\t');
  AppendField(line, h.line);
  line.push_back('\n');
  return line;
}

std::string SearchTermFromTyped(std::string_view typed, std::string_view cp437_param) {
  std::string term;
  size_t pos = 0;
  while (pos < typed.size()) {
    const int32_t cp = DecodeUtf8(typed, &pos);
    const int c = cp < 0 ? -1 : UnicodeToCp437(static_cast<char32_t>(cp));
    if (c < 0) return std::string(cp437_param);
    term.push_back(static_cast<char>(c));
  }
  return term;
}

int RunExport(BoardStore& store, const FileSystem& fs, const ExportWords& words, std::string_view home,
              const CommandOutput& output, int lock_wait_ms) {
  const std::optional<ExportFormat> format = ExportFormatNamed(words.format);
  if (!format) {
    output.error_line("velk EXPORT: unbekanntes Format \"" + words.format + "\" (MBOX, MAILDIR oder JSON)");
    return kExitFatal;
  }
  const bool below_home = words.target == "~" || words.target.substr(0, 2) == "~/";
  if (below_home && home.empty()) {
    output.error_line("velk EXPORT: kann nicht nach " + words.target + " schreiben: HOME ist nicht gesetzt");
    return kExitFatal;
  }
  ExportRequest r;
  r.boards = words.boards;
  r.format = *format;
  r.target = words.target;
  r.home = std::string(home);
  r.lock_wait_ms = lock_wait_ms;
  BoardExport e(store, fs);
  return e.Run(r, output.error_line);
}

int RunFind(BoardStore& store, std::string_view term, std::string_view boards,
            const CommandOutput& output) {
  if (term.empty()) {
    output.error_line("velk FIND: leerer Suchbegriff");
    return kFindError;
  }
  std::vector<int> chosen;
  if (boards.empty()) {
    for (int i = 1; i <= store.list().count(); ++i) chosen.push_back(i);
  } else {
    std::string unmatched;
    chosen = SelectBoards(store.list(), boards, &unmatched);
    if (chosen.empty()) {
      output.error_line("velk FIND: keine Rubrik passt zu \"" + unmatched + "\"");
      return kFindError;
    }
  }
  std::string pending;
  BoardSearch search(store);
  const SearchCounts counts = search.Search(
      term, chosen,
      [&](const MessageHit& h) {
        pending += FindLine(h);
        if (pending.size() >= kOutputChunk) {
          output.out(pending);
          pending.clear();
        }
        return true;
      },
      [&](const PString& path, int error) {
        output.error_line("velk FIND: " + path.str() + ": " + std::string(ErrorMessage(error)));
      });
  if (!pending.empty()) output.out(pending);
  if (counts.problems > 0) return kFindError;
  return counts.hits > 0 ? kFindHits : kFindNoHits;
}

}  // namespace velk
