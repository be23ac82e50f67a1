#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "filing/filing.h"
#include "tests/testing.h"
#include "text/strings.h"

namespace velk {
namespace {

using testing::FilingWorld;
using testing::SingleMessageHeader;

std::vector<int> Keys(const std::string& typed) {
  std::vector<int> k;
  for (char c : typed) k.push_back(static_cast<uint8_t>(c));
  return k;
}

// Sets a file's modification time to noon of the given local date.
void SetDate(const std::string& host, int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&t);
  utime(host.c_str(), &times);
}

struct SingleWorld : FilingWorld {
  explicit SingleWorld(const std::string& typed) : FilingWorld(Keys(typed)) {
    definitions.HeaderTable = {SingleMessageHeader()};
    dir.File("TEXT.TXT", "Zeile 1\r\nZeile 2\r\nZeile 3");  // no end on the last line
    SetDate(dir.At("TEXT.TXT"), 1994, 3, 5);
    store.LoadBoardList();
  }
};

TEST(AddSingleMessage, HeaderLineTwoEmptyLinesDescriptionAndSource) {
  SingleWorld w("allgemeines\rqq1ab\rBeschreibung des Textes\r");
  w.filing.AddSingleMessage("C:\\TEXT.TXT");
  const std::string expected =
      "*** QQ1AB  - 05.03.94 - ALLGEMEI\r\n\r\n\r\nBeschreibung des Textes\r\n"
      "Zeile 1\r\nZeile 2\r\nZeile 3\r\n";
  EXPECT_EQ(w.dir.Read("MAIL/ALLGEMEI/ALLGEMEI.001"), expected);
  EXPECT_TRUE(w.dir.Exists("TEXT.TXT"));  // DELETE-A is off
  ASSERT_EQ(w.store.list().count(), 1);
  EXPECT_EQ(w.store.list().at(1).mark, 1);
  w.store.LoadIndex("C:\\INDEX\\ALLGEMEI.Dir");
  ASSERT_EQ(w.store.index().count, 1);
  const IndexRecord& r = w.store.index().records[0];
  EXPECT_EQ(r.call, "QQ1AB");
  EXPECT_EQ(r.subject, "Beschreibung des Textes");
  EXPECT_EQ(r.date, "05.03.94");
  EXPECT_EQ(r.size, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(r.mark, 1);
  EXPECT_EQ(w.ui.windows.Depth(), 0u);
}

// A text with LF or CR line ends, or mixed, becomes the same message as
// its CR LF copy, and its preview in the dialog is the same.
TEST(AddSingleMessage, EveryLineEndFormGivesTheSameMessage) {
  const std::string crlf = "Zeile 1\r\n\r\n" + std::string(260, 'z') + "\r\nZeile 4 \r\n\r\n";
  const std::string expected = "*** QQ1AB  - 05.03.94 - ALLGEMEI\r\n\r\n\r\nText\r\n" "Zeile 1\r\n\r\n" +
                               std::string(255, 'z') + "\r\nzzzzz\r\nZeile 4 \r\n\r\n";
  std::string preview;
  for (const testing::LineEndForm& form : testing::LineEndForms(crlf)) {
    SCOPED_TRACE(form.name);
    SingleWorld w("allgemeines\rqq1ab\rText\r");
    w.dir.File("TEXT.TXT", form.bytes);
    SetDate(w.dir.At("TEXT.TXT"), 1994, 3, 5);
    w.filing.AddSingleMessage("C:\\TEXT.TXT");
    EXPECT_EQ(w.dir.Read("MAIL/ALLGEMEI/ALLGEMEI.001"), expected);
    ASSERT_FALSE(w.backend->screens.empty());
    if (preview.empty()) preview = w.backend->screens.front();
    EXPECT_EQ(w.backend->screens.front(), preview);
  }
}

TEST(AddSingleMessage, TheDialogShowsTheFileBeginning) {
  SingleWorld w("alle\r\r\r");
  w.filing.AddSingleMessage("C:\\TEXT.TXT");
  ASSERT_FALSE(w.backend->screens.empty());
  // The screen as the first answer is asked for.
  std::vector<std::string> rows;
  std::string s = w.backend->screens.front();
  for (size_t at = 0; at <= s.size();) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    rows.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_EQ(rows.size(), 25u);
  auto inside = [&](int row) {
    // Rows are UTF-8: two blanks, the frame's side (three bytes), then the
    // text area from column 3 on.
    return rows[static_cast<size_t>(row)].substr(0, 5 + 8);
  };
  EXPECT_EQ(inside(4), "  \u2551Zeile 1 ");
  EXPECT_EQ(inside(6), "  \u2551Zeile 3 ");
  EXPECT_EQ(inside(7), "  \u2551        ");
  EXPECT_EQ(inside(12), "  \u2551Rubrik: ");
  // The bar above the questions is in the status colour across the area.
  const std::string& a = w.backend->attrs.front();
  const size_t row_len = 80 * 2 + 1;
  char status[3];
  std::snprintf(status, sizeof status, "%02X", w.colors.StatusColor);
  EXPECT_EQ(a.substr(11 * row_len + 3 * 2, 2), status);
  EXPECT_EQ(a.substr(11 * row_len + 76 * 2, 2), status);
}

TEST(AddSingleMessage, EmptyCallIsBlankAndDeleteAGoesLast) {
  SingleWorld w("ALLE\r\r\r");
  w.settings.DeleteA = true;
  w.filing.AddSingleMessage("C:\\TEXT.TXT");
  // "*** " and the empty call fill ten places.
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001").substr(0, 30),
            "***" + std::string(8, ' ') + "- 05.03.94 - ALLE\r\n");
  EXPECT_FALSE(w.dir.Exists("TEXT.TXT"));
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir").size(), kIndexRecordSize);
}

TEST(AddSingleMessage, EmptyBoardAnswerWritesNothing) {
  SingleWorld w("\r");
  w.settings.DeleteA = true;
  w.filing.AddSingleMessage("C:\\TEXT.TXT");
  EXPECT_TRUE(w.dir.Exists("TEXT.TXT"));
  EXPECT_EQ(w.dir.List("MAIL"), std::vector<std::string>{});
  ASSERT_EQ(w.backend->error_lines_.size(), 1u);
  EXPECT_EQ(w.backend->error_lines_[0], "Nachricht nicht hinzugef\x81gt !!!");
  EXPECT_EQ(w.ui.windows.Depth(), 0u);
}

TEST(AddSingleMessage, MissingSourceIsANotice) {
  SingleWorld w("ALLE\r\r\r");
  w.filing.AddSingleMessage("C:\\NONE.TXT");
  ASSERT_EQ(w.backend->error_lines_.size(), 1u);
  EXPECT_EQ(w.backend->error_lines_[0], "Fehler beim \x99" "ffnen der Datei: C:\\NONE.TXT");
  EXPECT_EQ(w.dir.List("MAIL"), std::vector<std::string>{});
  w.filing.AddSingleMessage("");  // nothing at all
  EXPECT_EQ(w.backend->error_lines_.size(), 1u);
}

TEST(AddSingleMessage, HostileBoardAnswerStaysInsideGenPath) {
  SingleWorld w("..\\..\\x\r\r\r");
  w.filing.AddSingleMessage("C:\\TEXT.TXT");
  EXPECT_EQ(w.dir.List("MAIL"), std::vector<std::string>{"______X"});
  EXPECT_EQ(w.dir.Read("MAIL/______X/______X.001").substr(0, 33),
            "***" + std::string(8, ' ') + "- 05.03.94 - ______X\r\n");
}

}  // namespace
}  // namespace velk
