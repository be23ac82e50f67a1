#include "browser/message_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/testing.h"
#include "terminal/keys.h"

namespace velk {
namespace {

using testing::BrowserWorld;
using testing::ListRecord;
using testing::ManyRecords;
using testing::Marks;
using testing::Row;
using testing::TestMail;

const ColorScheme kColors;

std::vector<IndexRecord> ThreeRecords() {
  return {
      ListRecord("QQ1ABC", "Rundspruch QQ1XYZ", "ALLE.001", 1234, "12.05.94", 0),
      ListRecord("QQ2B", "Treffen am Sonntag", "ALLE.002", 56, "13.05.94", 1),
      ListRecord("QQ3CDE", std::string(80, 's'), "ALLE.003", 123456789, "01.01.95", 0),
  };
}

TEST(ListRowText, Layout) {
  const std::string t = ListRowText(ListRecord("QQ1ABC", "Hallo", "ALLE.001", 1234, "12.05.94", 0));
  EXPECT_EQ(t, "QQ1ABC Hallo" + std::string(55, ' ') + "ALLE.001      " + "  " + "    1234" + " " + "12.05.94");
  EXPECT_EQ(t.size(), 100u);
  // A long subject is cut to 60, a long size takes more room.
  const std::string v = ListRowText(ListRecord("Q", std::string(80, 'x'), "F", 123456789, "", 0));
  EXPECT_EQ(v.substr(7, 60), std::string(60, 'x'));
  EXPECT_EQ(v.substr(81), "  123456789 ");
}

TEST(ListRowText, SubjectTakesTheWidthBeyond80) {
  const IndexRecord r = ListRecord("QQ1ABC", std::string(75, 's') + "12345", "ALLE.001", 1234, "12.05.94", 0);
  struct Case {
    int columns;
    int subject;
  } cases[] = {{80, 60}, {81, 61}, {90, 70}, {100, 80}, {200, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(ListSubjectWidth(c.columns), c.subject);
    const std::string t = ListRowText(r, ListSubjectWidth(c.columns));
    EXPECT_EQ(t.substr(7, static_cast<size_t>(c.subject)), r.subject.str().substr(0, static_cast<size_t>(c.subject)));
    EXPECT_EQ(t.substr(7 + static_cast<size_t>(c.subject), 8), "ALLE.001");
    EXPECT_EQ(t.size(), 100u + static_cast<size_t>(c.subject - 60));
  }
}

TEST(RunMessageList, RowsStatusAndAttributes) {
  BrowserWorld w({key::kDown});
  w.WriteIndexFile("ALLE", ThreeRecords());
  w.Open("ALLE");
  const Screen& s = w.kit.Shot(0);
  EXPECT_EQ(Row(s, 0), " VELK V 1.50    1          3 Files = 123458079 Bytes  1 Files markiert   ALLE");
  // 79 characters of the row text: call, subject, the file name's field
  // cut after 12 of its 14 characters.
  EXPECT_EQ(Row(s, 1), "QQ1ABC Rundspruch QQ1XYZ" + std::string(43, ' ') + "ALLE.001");
  EXPECT_EQ(Row(s, 24), "Command\u25BA");
  EXPECT_EQ(Row(s, 4), "");
  // Attributes: the cursor row, a marked row, a plain one; the rest of a
  // row in the row's attribute; status and command lines.
  EXPECT_EQ(s.At(0, 1).attr, kColors.CursorTextColor);
  EXPECT_EQ(s.At(79, 1).attr, kColors.CursorTextColor);
  EXPECT_EQ(s.At(0, 2).attr, kColors.MarkedTextColor);
  EXPECT_EQ(s.At(0, 3).attr, kColors.TextColor);
  EXPECT_EQ(s.At(0, 0).attr, kColors.StatusColor);
  EXPECT_EQ(s.At(79, 24).attr, kColors.StatusColor);
  EXPECT_EQ(s.At(0, 4).attr, kColors.TextColor);
  EXPECT_EQ(s.CursorColumn(), 9);
  EXPECT_EQ(s.CursorRow(), 24);
  // Down onto the marked record: cursor-and-marked; the old row plain.
  const Screen& d = w.kit.Shot(1);
  EXPECT_EQ(d.At(0, 2).attr, kColors.CursorMarkedTextColor);
  EXPECT_EQ(d.At(0, 1).attr, kColors.TextColor);
  EXPECT_EQ(Row(d, 0).substr(0, 17), " VELK V 1.50    2");
  EXPECT_EQ(d.CursorColumn(), 9);
  EXPECT_EQ(d.CursorRow(), 24);
}

TEST(RunMessageList, SidewaysLimitsAndStatusColumn) {
  std::vector<int> keys(19, key::kRight);  // 11 .. 171, 176, 176
  for (int i = 0; i < 19; ++i) keys.push_back(key::kLeft);  // 166 .. 6, 1, 1
  BrowserWorld w(keys);
  w.WriteIndexFile("ALLE", ThreeRecords());
  w.Open("ALLE");
  const testing::ScreenKit& k = w.kit;
  EXPECT_EQ(Row(k.Shot(1), 0).substr(0, 25), " VELK V 1.50    1+ 10    ");
  EXPECT_EQ(Row(k.Shot(1), 0).substr(25, 5), "  3 F");
  EXPECT_EQ(Row(k.Shot(1), 1).substr(0, 14), "dspruch QQ1XYZ");
  for (int i = 1; i <= 17; ++i) EXPECT_EQ(k.BellsAt(static_cast<size_t>(i)), 0) << i;
  EXPECT_EQ(k.BellsAt(18), 1);
  EXPECT_EQ(Row(k.Shot(18), 0).substr(0, 23), " VELK V 1.50    1+175  ");
  EXPECT_EQ(k.BellsAt(19), 2);
  EXPECT_EQ(Row(k.Shot(20), 0).substr(0, 23), " VELK V 1.50    1+165  ");
  EXPECT_EQ(Row(k.Shot(36), 0).substr(0, 23), " VELK V 1.50    1+  5  ");
  EXPECT_EQ(k.BellsAt(36), 2);
  EXPECT_EQ(k.BellsAt(37), 3);
  EXPECT_EQ(Row(k.Shot(37), 0).substr(0, 23), " VELK V 1.50    1      ");
  EXPECT_EQ(k.BellsAt(38), 4);
}

TEST(RunMessageList, DownOnTheLastAndUpOnTheFirstBeep) {
  BrowserWorld w({key::kUp, key::kEnd, key::kDown});
  w.WriteIndexFile("ALLE", ThreeRecords());
  w.Open("ALLE");
  EXPECT_EQ(w.kit.BellsAt(1), 1);
  EXPECT_EQ(w.kit.Shot(1).At(0, 1).attr, kColors.CursorTextColor);
  EXPECT_EQ(w.kit.BellsAt(2), 1);
  EXPECT_EQ(w.kit.BellsAt(3), 2);
  EXPECT_EQ(w.kit.Shot(3).At(0, 3).attr, kColors.CursorTextColor);
  EXPECT_EQ(w.last_cursor, 2);
}

TEST(RunMessageList, PagingRules) {
  // 100 records on 25 lines: PgDn 22 without scrolling, PgDn 44 with top
  // 22, End 99 with top 77, PgUp from 99 to 77, Home.  Then PgUp from 5.
  BrowserWorld w({key::kPgDn, key::kPgDn, key::kEnd, key::kPgUp, key::kHome, key::kDown, key::kDown,
                  key::kDown, key::kDown, key::kDown, key::kPgUp});
  w.WriteIndexFile("ALLE", ManyRecords(100));
  w.Open("ALLE");
  const testing::ScreenKit& k = w.kit;
  auto cursor_line = [](const Screen& s) {
    for (int r = 1; r < 24; ++r)
      if (s.At(0, r).attr == kColors.CursorTextColor) return r;
    return -1;
  };
  auto first_subject = [](const Screen& s) { return Row(s, 1).substr(7, 11); };
  EXPECT_EQ(cursor_line(k.Shot(1)), 23);
  EXPECT_EQ(first_subject(k.Shot(1)), "Betreff 0  ");
  EXPECT_EQ(cursor_line(k.Shot(2)), 23);
  EXPECT_EQ(first_subject(k.Shot(2)), "Betreff 22 ");
  EXPECT_EQ(Row(k.Shot(2), 23).substr(7, 10), "Betreff 44");
  EXPECT_EQ(Row(k.Shot(3), 23).substr(7, 10), "Betreff 99");
  EXPECT_EQ(first_subject(k.Shot(3)), "Betreff 77 ");
  EXPECT_EQ(Row(k.Shot(3), 0).substr(0, 17), " VELK V 1.50  100");
  EXPECT_EQ(cursor_line(k.Shot(4)), 1);  // 77: the first line, no scroll
  EXPECT_EQ(first_subject(k.Shot(4)), "Betreff 77 ");
  EXPECT_EQ(cursor_line(k.Shot(5)), 1);
  EXPECT_EQ(first_subject(k.Shot(5)), "Betreff 0  ");
  EXPECT_EQ(k.BellsAt(10), 0);
  EXPECT_EQ(k.BellsAt(11), 1);  // PgUp from 5: cursor 0, top 0, a beep
  EXPECT_EQ(cursor_line(k.Shot(11)), 1);
  EXPECT_EQ(w.last_cursor, 0);
  EXPECT_EQ(w.last_top, 0);
}

TEST(RunMessageList, NineThousandNineHundredNinetyNineRecordsScrollToTheEnd) {
  BrowserWorld w({key::kEnd, key::kUp});
  w.WriteIndexFile("ALLE", ManyRecords(9999));
  w.Open("ALLE");
  const Screen& s = w.kit.Shot(1);
  for (int line = 2; line <= 24; ++line) {
    const int p = 9999 - 23 + line - 2;
    EXPECT_EQ(Row(s, line - 1).substr(7, 8 + std::to_string(p).size()), "Betreff " + std::to_string(p)) << line;
  }
  EXPECT_EQ(Row(s, 0).substr(0, 30), " VELK V 1.50 9999       9999 F");
  EXPECT_EQ(w.kit.Shot(2).At(0, 22).attr, kColors.CursorTextColor);
}

TEST(RunMessageList, SpaceTogglesTheMarkAndTheCount) {
  BrowserWorld w({key::kDown, ' ', ' '});
  w.WriteIndexFile("ALLE", ThreeRecords());
  w.Open("ALLE");
  EXPECT_NE(Row(w.kit.Shot(1), 0).find(" 1 Files markiert"), std::string::npos);
  EXPECT_NE(Row(w.kit.Shot(2), 0).find(" 0 Files markiert"), std::string::npos);
  EXPECT_EQ(w.kit.Shot(2).At(0, 2).attr, kColors.CursorTextColor);
  EXPECT_EQ(Row(w.kit.Shot(2), 0).substr(0, 17), " VELK V 1.50    2");
  EXPECT_NE(Row(w.kit.Shot(3), 0).find(" 1 Files markiert"), std::string::npos);
  EXPECT_EQ(w.kit.Shot(3).At(0, 2).attr, kColors.CursorMarkedTextColor);
}

TEST(RunMessageList, NextMarked) {
  std::vector<IndexRecord> recs = ManyRecords(10);
  recs[4].mark = 1;
  BrowserWorld w({'s', 's', 's'});
  w.WriteIndexFile("ALLE", recs);
  w.Open("ALLE");
  EXPECT_EQ(Row(w.kit.Shot(1), 0).substr(0, 17), " VELK V 1.50    5");
  // No marked record below: the last record.
  EXPECT_EQ(Row(w.kit.Shot(2), 0).substr(0, 17), " VELK V 1.50   10");
  EXPECT_EQ(w.kit.BellsAt(2), 0);
  // On the last record: one past the end, back with a beep.
  EXPECT_EQ(Row(w.kit.Shot(3), 0).substr(0, 17), " VELK V 1.50   10");
  EXPECT_EQ(w.kit.BellsAt(3), 1);
}

TEST(RunMessageList, LeavingWritesMarksInListOrderAndReopeningShowsThem) {
  BrowserWorld w({' ', key::kDown, ' ', key::kEsc, key::kEsc});
  w.WriteIndexFile("ALLE", ThreeRecords());
  w.Open("ALLE");
  std::vector<IndexRecord> want = ThreeRecords();
  want[0].mark = 1;
  want[1].mark = 0;
  EXPECT_EQ(w.StoredIndex("ALLE"), want);
  w.Open("ALLE");
  EXPECT_NE(Row(w.kit.Shot(4), 0).find(" 1 Files markiert"), std::string::npos);
  EXPECT_EQ(w.kit.Shot(4).At(0, 1).attr, kColors.CursorMarkedTextColor);
}

// A list opened and left with its table as the file gave it (moves, a mark
// set and taken back) writes nothing: the file keeps its inode and its
// time.  A change that stays is written, as above.
TEST(RunMessageList, LeavingWithoutAChangeLeavesTheIndexUntouched) {
  for (int records : {3, 9999}) {
    SCOPED_TRACE(records);
    BrowserWorld w({key::kDown, key::kEnd, ' ', ' ', key::kHome, key::kEsc});
    w.WriteIndexFile("ALLE", ManyRecords(records));
    const std::string path = w.kit.dir.At("INDEX/ALLE.Dir");
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::string bytes = w.kit.ReadHostFile("INDEX/ALLE.Dir");
    w.Open("ALLE");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(w.kit.ReadHostFile("INDEX/ALLE.Dir"), bytes);
  }
}

// Cron files a mail into the board while the list is open: leaving the
// list writes the operator's mark back and keeps the new record.
TEST(RunMessageList, MailFiledWhileTheListIsOpenIsKept) {
  BrowserWorld w({' ', 'e', key::kEsc});
  w.FileMessages("ALLE", {TestMail("QQ1ABC", "Eins"), TestMail("QQ2ABC", "Zwei")});
  w.FileMeanwhile("ALLE", TestMail("QQ3ABC", "Drei"));
  w.Open("ALLE");
  EXPECT_EQ(Marks(w.StoredIndex("ALLE")), (std::vector<std::string>{"ALLE.001", "ALLE.002*", "ALLE.003*"}));
}

// An index larger than the table: the status line says how many records
// the file holds.
TEST(RunMessageList, AnIndexLargerThanTheTableSaysSo) {
  BrowserWorld w({key::kEsc});
  w.WriteIndexFile("ALLE", ManyRecords(10005));
  w.Open("ALLE");
  EXPECT_EQ(Row(w.kit.Shot(0), 0).substr(0, 44), " VELK V 1.50    1      10000 von 10005 Files");
  EXPECT_EQ(w.StoredIndex("ALLE").size(), 10005u) << "every record kept";
}

TEST(RunMessageList, EmptyIndexIgnoresEveryKeyButEsc) {
  BrowserWorld w({key::kDown, ' ', 'a', 'd', 'v', key::kTab, key::kF1, key::kEnter, key::kEsc, 'x'});
  w.WriteIndexFile("ALLE", {});
  w.kit.WriteHostFile("MAIL/ALLE/ALLE.001", testing::TestMail("QQ1ABC", "x"));
  w.kit.console.screen().Put(3, 3, 'Q', 0x47);
  const std::string before = DumpText(w.kit.console.screen(), 0, 0, 79, 24);
  w.Open("ALLE");
  ASSERT_EQ(w.kit.Shots(), 9u);  // the keys up to Esc
  for (size_t i = 0; i < w.kit.Shots(); ++i) {
    EXPECT_EQ(DumpText(w.kit.Shot(i), 0, 0, 79, 24), before) << i;
    EXPECT_EQ(w.kit.BellsAt(i), 0);
  }
  EXPECT_EQ(w.kit.ReadHostFile("INDEX/ALLE.Dir"), "");
  EXPECT_TRUE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
  EXPECT_EQ(w.kit.ui.windows.Depth(), 0u);
}

TEST(RunMessageList, KeyHelp) {
  BrowserWorld w({key::kF1, 'x'});
  w.WriteIndexFile("ALLE", ThreeRecords());
  w.Open("ALLE");
  const Screen& s = w.kit.Shot(1);
  auto line = [&s](int row) {
    std::string t = DumpText(s, 2, row, 76, row);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  EXPECT_NE(Row(s, 1).find(" Tastenbelegung: "), std::string::npos);
  // Nineteen text lines (rows 3..21); the text starts on the third and the
  // last line break scrolls it up by one: line 1 stands on row 4 (1-based).
  EXPECT_EQ(line(3), "  ESC => Mailauswahl verlassen");
  EXPECT_EQ(line(4), "    \u2191 => Zeile hoch                       \u2193 => Zeile runter");
  EXPECT_EQ(line(15), "    D => Datei l\u00F6schen");
  EXPECT_EQ(line(19), "    S => n\u00E4chste markierte Stelle aufsuchen");
  EXPECT_EQ(line(20), "    B => Bin\u00E4r-Kodierte Nachrichten extrahieren");
  EXPECT_EQ(DumpText(w.kit.Shot(2), 0, 0, 79, 24), DumpText(w.kit.Shot(0), 0, 0, 79, 24));
}

TEST(RunMessageList, LowerCaseLettersActLikeCapitals) {
  // l lists the message, d asks whether to delete it.
  BrowserWorld w({'l', key::kEsc, 'd', 'n'});
  w.FileMessages("ALLE", {testing::TestMail("QQ1ABC", "Hallo")});
  w.Open("ALLE");
  EXPECT_EQ(Row(w.kit.Shot(1), 0), " VELK V 1.50    1       liste: C:\\MAIL\\ALLE\\ALLE.001 tof");
  EXPECT_NE(DumpText(w.kit.Shot(3), 0, 0, 79, 24).find("Diese Datei l\u00F6schen?"), std::string::npos);
  EXPECT_TRUE(w.kit.HostExists("MAIL/ALLE/ALLE.001"));
}

TEST(RunMessageList, RereadTheDirectory) {
  // V rebuilds from the directory: the file the index did not know shows;
  // the sideways position stays.
  BrowserWorld w({key::kRight, 'v'});
  w.FileMessages("ALLE", {testing::TestMail("QQ1ABC", "Eins")});
  w.kit.WriteHostFile("MAIL/ALLE/ALLE.002", testing::TestMail("QQ2ABC", "Zwei"));
  w.Open("ALLE");
  EXPECT_NE(Row(w.kit.Shot(0), 0).find("    1 Files"), std::string::npos);
  EXPECT_NE(Row(w.kit.Shot(2), 0).find("    2 Files"), std::string::npos);
  EXPECT_EQ(Row(w.kit.Shot(2), 0).substr(0, 23), " VELK V 1.50    1+ 10  ");
  EXPECT_EQ(w.StoredIndex("ALLE").size(), 2u);
}

TEST(RunMessageList, TerminalSizedListUsesEveryRowAndTheWidth) {
  BrowserWorld w;
  std::vector<IndexRecord> records = ManyRecords(60);
  records[0].subject = PString(std::string(80, 'x'));
  w.WriteIndexFile("ALLE", records);
  w.kit.UseTerminal(120, 40);
  w.kit.AddKeys({key::kEnd});
  w.kit.AddResize(80, 24);
  w.kit.AddKeys({key::kHome});
  w.kit.AddResize(120, 40);
  w.kit.AddKeys({key::kEsc});
  w.Open("ALLE");
  ASSERT_EQ(w.kit.Shots(), 5u);  // the screen before End, resize, Home, resize, Esc

  // 120 x 40: 38 list lines; the subject takes all its 80 characters, the
  // file name follows it, 119 characters of a row are shown.
  const Screen& wide = w.kit.Shot(0);
  ASSERT_EQ(wide.Columns(), 120);
  EXPECT_EQ(Row(wide, 1).substr(0, 7 + 80 + 8), "QQ0ABC " + std::string(80, 'x') + "ALLE.001");
  EXPECT_EQ(Row(wide, 1).size(), 119u);
  EXPECT_EQ(wide.At(119, 1).attr, kColors.CursorTextColor);
  EXPECT_EQ(Row(wide, 38).substr(0, 17), "QQ7ABC Betreff 37");
  EXPECT_EQ(Row(wide, 39), "Command\u25BA");
  EXPECT_EQ(wide.At(119, 39).attr, kColors.StatusColor);
  // End: the last record on the last list line.
  const Screen& end = w.kit.Shot(1);
  EXPECT_EQ(Row(end, 38).substr(0, 17), "QQ9ABC Betreff 59");
  EXPECT_EQ(end.At(0, 38).attr, kColors.CursorTextColor);
  EXPECT_EQ(Row(end, 1).substr(0, 17), "QQ2ABC Betreff 22");

  // 80 x 24 after the resize: the cursor stays on the last list line, the
  // subject back to 60 characters.
  const Screen& small = w.kit.Shot(2);
  ASSERT_EQ(small.Columns(), 80);
  ASSERT_EQ(small.Rows(), 24);
  EXPECT_EQ(Row(small, 22).substr(0, 17), "QQ9ABC Betreff 59");
  EXPECT_EQ(small.At(0, 22).attr, kColors.CursorTextColor);
  EXPECT_EQ(Row(small, 1).substr(0, 17), "QQ8ABC Betreff 38");
  EXPECT_EQ(Row(small, 23), "Command\u25BA");
  EXPECT_EQ(Row(small, 0), " VELK V 1.50   60         60 Files = 7770 Bytes  0 Files markiert   ALLE");
  EXPECT_EQ(small.CursorRow(), 23);
  // Home, then 120 x 40 again: the first 38 records from the top.
  const Screen& again = w.kit.Shot(4);
  ASSERT_EQ(again.Rows(), 40);
  EXPECT_EQ(Row(again, 1).substr(0, 7), "QQ0ABC ");
  EXPECT_EQ(again.At(0, 1).attr, kColors.CursorTextColor);
  EXPECT_EQ(Row(again, 38).substr(0, 17), "QQ7ABC Betreff 37");
  EXPECT_EQ(again.CursorRow(), 39);
}

TEST(RunMessageList, TallScreen) {
  BrowserWorld w({key::kPgDn}, 50);
  w.WriteIndexFile("ALLE", ManyRecords(100));
  w.Open("ALLE");
  EXPECT_EQ(Row(w.kit.Shot(0), 49), "Command\u25BA");
  EXPECT_EQ(Row(w.kit.Shot(0), 48).substr(7, 10), "Betreff 47");
  EXPECT_EQ(w.kit.Shot(1).At(0, 48).attr, kColors.CursorTextColor);
  EXPECT_EQ(w.last_cursor, 47);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(RunMessageList, CursorStepRedrawsOnlyTwoRowsAndTheStatus) {
  std::vector<int> keys(25, key::kDown);
  testing::BrowserWorld w(keys);
  w.WriteIndexFile("ALLE", testing::ManyRecords(100));
  w.Open("ALLE");
  const testing::ScreenKit& k = w.kit;
  for (size_t i = 0; i < 21; ++i) {
    SCOPED_TRACE(i);
    const Screen& a = k.Shot(i);
    const Screen& b = k.Shot(i + 1);
    // Two rows change attribute (80 cells each), the status line the
    // cursor number's digits.
    const int changed = testing::ChangedCells(a, b);
    EXPECT_GE(changed, 161);
    EXPECT_LE(changed, 162);
    EXPECT_TRUE(k.MovesAt(i + 1).empty());
    // What the terminal gets: the two rows and a few control bytes, within
    // the 200 bytes a step may cost over a slow link.
    EXPECT_LE(testing::RenderedBytes(a, b, k.MovesAt(i + 1)), 200u);
  }
}

// Steps past the bottom and back past the top scroll the list by a line:
// the rows between the status and command lines move (a scroll region on
// the terminal), only the new row and the two cursor rows are drawn.
TEST(RunMessageList, OneLineScrollMovesOnlyTheListRows) {
  std::vector<int> keys(30, key::kDown);
  for (int i = 0; i < 30; ++i) keys.push_back(key::kUp);
  // Subjects as long as real ones, so a repaint of the rows would show.
  std::vector<IndexRecord> records = testing::ManyRecords(100);
  for (size_t r = 0; r < records.size(); ++r) {
    records[r].subject = PString("Rundspruch Nummer " + std::to_string(r) + " zum Thema Relaisfunkstellen", 80);
  }
  testing::BrowserWorld w(keys);
  w.WriteIndexFile("ALLE", records);
  w.Open("ALLE");
  const testing::ScreenKit& k = w.kit;
  const std::vector<size_t> live = testing::RenderedSteps(k, 0, keys.size());
  int scrolls = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<RowMove>& moves = k.MovesAt(i + 1);
    for (const RowMove& m : moves) {
      EXPECT_EQ(m.top, 1);
      EXPECT_EQ(m.bottom, 23);
      EXPECT_EQ(m.left, 0);
      EXPECT_EQ(m.right, 79);
    }
    scrolls += static_cast<int>(moves.size());
    // The two rows whose attribute changes are written whole (about 75
    // bytes each with these subjects), the region's scroll, the status
    // line's digits: within 200 bytes for a scroll as for a step inside the
    // page, against 505 for the rows repainted.  A terminal that showed
    // nothing but the frame before also gets the scroll region and the new
    // row's colour set.
    EXPECT_LE(live[i], 200u);
    EXPECT_LE(testing::RenderedBytes(k.Shot(i), k.Shot(i + 1), moves), moves.empty() ? 200u : 210u);
  }
  EXPECT_EQ(scrolls, 16);  // 8 down past row 23, 8 up past row 1
  // The scrolled list is the list drawn afresh (Right and Left redraw
  // every row).
  std::vector<int> redraw(30, key::kDown);
  redraw.push_back(key::kRight);
  redraw.push_back(key::kLeft);
  testing::BrowserWorld fresh(redraw);
  fresh.WriteIndexFile("ALLE", records);
  fresh.Open("ALLE");
  EXPECT_TRUE(k.Shot(30).Cells() == fresh.kit.Shot(32).Cells());
  EXPECT_EQ(DumpText(k.Shot(30), 0, 0, 79, 24), DumpText(fresh.kit.Shot(32), 0, 0, 79, 24));
}

}  // namespace
}  // namespace velk
