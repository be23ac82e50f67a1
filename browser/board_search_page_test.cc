#include "browser/board_search_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/board_menu.h"
#include "tests/testing.h"
#include "terminal/keys.h"

namespace velk {
namespace {

using testing::ScreenStoreWorld;

MessageHit Hit(const char* board, const char* file, const char* call, const char* subject, const char* line,
               size_t column, size_t length) {
  MessageHit h;
  h.board = board;
  h.file_name = file;
  h.path = std::string("C:\\MAIL\\") + board + "\\" + file;
  h.call = call;
  h.subject = subject;
  h.line = line;
  h.column = column;
  h.length = length;
  return h;
}

TEST(HitRowText, BoardFileCallSubjectAndTheTermInItsLine) {
  const std::string long_line = std::string(60, 'x') + " das Relais ist aus";
  struct Row {
    MessageHit hit;
    int width;
    std::string row;
  };
  MessageHit subject_only = Hit("SAT", "SAT.001", "QQ4DEF", "Relais", "Relais", 0, 6);
  subject_only.in_subject = true;
  const Row rows[] = {
      {Hit("ALLE", "ALLE.001", "QQ2XYZ", "Treffen am Sonntag", "   am Relais.", 6, 6), 78,
       "ALLE     ALLE.001     QQ2XYZ Treffen am Sonntag  am Relais." + std::string(19, ' ')},
      // A term far into its line: cut in front, so that it shows.
      {Hit("TECHNIK", "TECHNIK.001", "QQ3DEF", "Ein sehr langer Titel der nicht passt", long_line.c_str(), 65, 6), 78,
       "TECHNIK  TECHNIK.001  QQ3DEF Ein sehr langer Tit ..xxxxx das Relais ist aus   "},
      {subject_only, 78, "SAT      SAT.001      QQ4DEF Relais              (nur im Titel)" + std::string(15, ' ')},
      // Wider: more subject and more of the line.
      {Hit("ALLE", "ALLE.001", "QQ2XYZ", "Ein sehr langer Titel der nicht passt", "ab\tRelais", 3, 6), 118,
       "ALLE     ALLE.001     QQ2XYZ Ein sehr langer Titel der nicht pas ab Relais" + std::string(44, ' ')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    const std::string got = HitRowText(r.hit, r.width);
    EXPECT_EQ(got.size(), static_cast<size_t>(r.width));
    EXPECT_EQ(got, r.row);
  }
}

struct SearchPageWorld : ScreenStoreWorld {
  explicit SearchPageWorld(std::vector<int> keys) : ScreenStoreWorld(int64_t{1} << 30, std::move(keys)) {
    for (const char* b : {"ALLE", "SAT", "TECHNIK"}) dir.Dir(std::string("MAIL/") + b);
    store.LoadBoardList();
    store.SortBoardList();
    store.list().current = 1;
    console.screen().SetTextMode(3, 25);
    hits = {Hit("ALLE", "ALLE.001", "QQ2XYZ", "Treffen", "am Relais.", 3, 6),
            Hit("SAT", "SAT.002", "QQ4DEF", "Bake", "Relais und Bake", 0, 6),
            Hit("TECHNIK", "TECHNIK.001", "QQ3DEF", "Frequenzen", "neue Relais", 5, 6)};
    actions.find = [this](std::string_view term, const std::function<bool(const MessageHit&)>& on_hit) {
      terms.emplace_back(term);
      for (const MessageHit& h : hits) {
        if (!on_hit(h)) break;
        ++handed;
      }
      return problems;
    };
    actions.open = [this](const MessageHit& h) {
      opened.push_back(h.file_name.str());
      opened_board.push_back(store.list().Current().name.str());
    };
  }
  std::string Line(size_t shot, int row) const {
    const std::string& s = backend->screens[shot];
    size_t at = 0;
    for (int r = 0; r < row; ++r) at = s.find('\n', at) + 1;
    return s.substr(at, s.find('\n', at) - at);
  }
  std::vector<MessageHit> hits;
  BoardSearchActions actions;
  std::vector<std::string> terms, opened, opened_board;
  int handed = 0;
  int problems = 0;
};

TEST(RunBoardSearch, TermHitsListOpenAndBackOnTheHit) {
  SearchPageWorld w({'r', 'e', 'l', key::kEnter, key::kDown, key::kEnter, key::kEnter, key::kUp, key::kEnter,
                     key::kEsc});
  RunBoardSearch(w.store, w.ui, w.actions);
  EXPECT_EQ(w.terms, std::vector<std::string>{"rel"});
  // Down to the second hit and Enter; back in the list the cursor is on
  // it, so Enter opens it again; Up and Enter the first.
  EXPECT_EQ(w.opened, (std::vector<std::string>{"SAT.002", "SAT.002", "ALLE.001"}));
  EXPECT_EQ(w.opened_board, (std::vector<std::string>{"SAT", "SAT", "ALLE"})) << "the menu's cursor follows";
  EXPECT_EQ(w.store.list().Current().name, "ALLE");

  // The dialog, then the list over the whole screen.
  const size_t dialog = 0;
  EXPECT_NE(w.Line(dialog, 10).find("\u2551  Suchbegriff (alle Rubriken)   "), std::string::npos) << w.Line(dialog, 10);
  EXPECT_NE(w.Line(dialog + 3, 12).find("\u2551  >rel   "), std::string::npos) << w.Line(dialog + 3, 12);
  EXPECT_NE(w.Line(dialog + 4, 13).find("\u2551  suche ...   "), std::string::npos) << w.Line(dialog + 4, 13);
  size_t list = 0;
  while (list < w.backend->screens.size() && w.Line(list, 0).find("Suche \"rel\"") == std::string::npos) ++list;
  ASSERT_LT(list, w.backend->screens.size());
  EXPECT_EQ(w.Line(list, 0).substr(0, 30), "\u2554\u2550 Suche \"rel\": 3 Treffer ");
  EXPECT_EQ(w.Line(list, 1), "\u2551" + HitRowText(w.hits[0], 78) + "\u2551");
  EXPECT_EQ(w.Line(list, 3), "\u2551" + HitRowText(w.hits[2], 78) + "\u2551");
  EXPECT_NE(w.Line(list, 24).find(" Enter zeigen  Buchstabe: Rubrik  Esc zur\u00fcck "), std::string::npos);
}

TEST(RunBoardSearch, NothingTypedNothingFoundAndTooManyHits) {
  {
    SearchPageWorld w({key::kEnter});
    RunBoardSearch(w.store, w.ui, w.actions);
    EXPECT_TRUE(w.terms.empty()) << "an empty term searches nothing";
  }
  {
    SearchPageWorld w({'x', 'y', key::kEnter, key::kEnter});
    w.hits.clear();
    RunBoardSearch(w.store, w.ui, w.actions);
    EXPECT_EQ(w.terms, std::vector<std::string>{"xy"});
    EXPECT_TRUE(w.opened.empty());
    EXPECT_EQ(w.backend->error_lines_, std::vector<std::string>{"Suchbegriff nicht gefunden: xy"});
  }
  {
    SearchPageWorld w({'a', key::kEnter, key::kEnd, key::kEnter, key::kEsc});
    const MessageHit one = w.hits[0];
    w.hits.assign(kMaxMenuHits + 5, one);
    w.hits.back().file_name = "ALLE.999";
    w.problems = 2;
    RunBoardSearch(w.store, w.ui, w.actions);
    EXPECT_EQ(w.handed, kMaxMenuHits) << "the search was ended after the last one listed";
    EXPECT_EQ(w.opened, std::vector<std::string>{"ALLE.001"});
    bool title = false;
    for (size_t i = 0; i < w.backend->screens.size(); ++i) {
      title = title || w.Line(i, 0).find(" Suche \"a\": die ersten 1000 Treffer, 2 Dateien nicht lesbar ") !=
                           std::string::npos;
    }
    EXPECT_TRUE(title);
  }
}

TEST(BoardMenu, SlashRunsTheSearchAndTheKeyLineNamesIt) {
  SearchPageWorld w({'/', key::kEsc});
  int searches = 0;
  RunBoardMenu(
      w.store, w.ui, [] {}, [] {},
      [&] {
        ++searches;
        w.store.list().current = 3;  // a hit of TECHNIK was shown
      });
  EXPECT_EQ(searches, 1);
  EXPECT_NE(w.Line(w.backend->screens.size() - 1, 24).find("/ Suche"), std::string::npos);
  // At the Esc the cursor stands on TECHNIK, the board of the hit shown.
  const std::string& attrs = w.backend->attrs.back();
  EXPECT_EQ(std::stoi(attrs.substr(2 * 161 + 34 * 2, 2), nullptr, 16), w.colors.CursorTextColor);
}

}  // namespace
}  // namespace velk
