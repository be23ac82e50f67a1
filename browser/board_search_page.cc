// The board menu's search: term dialog, list of hits, lister.
#include "browser/board_search_page.h"

#include <algorithm>
#include <vector>

#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {
namespace {

constexpr int kFixedColumns = 8 + 1 + 12 + 1 + 6 + 1;  // board, file, call and their blanks
constexpr size_t kTermLength = 54;                     // what fits behind ">" in the dialog
constexpr std::string_view kSubjectOnly = "(nur im Titel)";
constexpr std::string_view kCut = "..";

std::string Padded(std::string_view s, size_t w) {
  std::string out(s.substr(0, std::min(s.size(), w)));
  out.resize(w, ' ');
  return out;
}

// The part of the hit's line that shows the term, w characters at most.
std::string Context(const MessageHit& h, size_t w) {
  if (h.in_subject) return std::string(kSubjectOnly.substr(0, w));
  std::string line = h.line;
  for (char& c : line) {
    if (c == '\t') c = ' ';
  }
  size_t column = std::min(h.column, line.size());
  const size_t lead = std::min(line.find_first_not_of(' '), column);
  line.erase(0, lead);
  column -= lead;
  if (column + h.length <= w) return line.substr(0, w);
  // Cut in front, so that the term stands with a little of what precedes it.
  const size_t before = std::min<size_t>(10, w > h.length + kCut.size() ? w - h.length - kCut.size() : 0);
  const size_t from = column > before ? column - before : 0;
  return (std::string(kCut) + line.substr(from)).substr(0, w);
}

}  // namespace

std::string HitRowText(const MessageHit& h, int width) {
  const int rest = std::max(width - kFixedColumns, 11);
  const int subject = std::clamp(rest * 2 / 5, 10, 40);
  const int context = rest - subject - 1;
  std::string row = Padded(h.board.view(), 8) + " " + Padded(h.file_name.view(), 12) + " " +
                    Padded(h.call.view(), 6) + " " + Padded(h.subject.view(), static_cast<size_t>(subject)) + " " +
                    Context(h, static_cast<size_t>(context));
  return Padded(row, static_cast<size_t>(std::max(width, 0)));
}

void RunBoardSearch(BoardStore& store, UiKit& ui, const BoardSearchActions& actions) {
  Screen& s = ui.screen;
  ui.OpenFramedWindow(10, 8, 70, 15);
  s.SetWindow(11, 9, 69, 14);
  s.GotoXY(3, 3);
  s.Write("Suchbegriff (alle Rubriken)");
  s.GotoXY(3, 5);
  s.Write(">");
  const std::string term = ui.console.ReadLine(kTermLength);
  if (term.empty()) {
    ui.windows.CloseWindow();
    return;
  }
  s.GotoXY(3, 6);
  s.Write("suche ...");
  ui.console.Present();
  std::vector<MessageHit> hits;
  bool more = false;
  const int problems = actions.find(term, [&](const MessageHit& h) {
    if (static_cast<int>(hits.size()) >= kMaxMenuHits) {
      more = true;
      return false;
    }
    hits.push_back(h);
    return true;
  });
  ui.windows.CloseWindow();
  if (hits.empty()) {
    ui.ShowMessage("Suchbegriff nicht gefunden: " + term);
    return;
  }

  const int W = ui.windows.ScreenMaxX() + 1;
  const int L = ui.windows.ScreenMaxY() + 1;
  std::vector<PString> rows;
  rows.reserve(hits.size());
  for (const MessageHit& h : hits) rows.emplace_back(HitRowText(h, W - 2));
  std::string title = " Suche \"" + term + "\": " + (more ? "die ersten " : "") +
                      FormatNumber(static_cast<int>(hits.size())).str() + " Treffer";
  if (problems > 0) title += ", " + FormatNumber(problems).str() + (problems == 1 ? " Datei" : " Dateien") + " nicht lesbar";
  title += " ";

  ui.OpenFramedWindow(1, 1, W, L);
  PutOnFrame(s, 3, 1, title);
  PutOnFrame(s, 3, L, " Enter zeigen  Buchstabe: Rubrik  Esc zur\x81" "ck ");
  s.SetWindow(2, 2, W - 1, L - 1);
  ChoiceGrid grid{.x = 1, .y = 1, .columns = 1, .rows = L - 2, .width = W - 2, .count = static_cast<int>(rows.size()),
                  .items = rows};
  for (;;) {
    const int chosen = ui.Choose(grid);
    if (chosen == 0) break;
    const MessageHit& h = hits[static_cast<size_t>(chosen - 1)];
    if (const int board = store.FindBoard(h.board.view()); board != 0) store.list().current = board;
    actions.open(h);
    grid.start = chosen;
  }
  ui.windows.CloseWindow();
}

}  // namespace velk
