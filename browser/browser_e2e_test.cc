// The message browser end to end: velk in a pseudo-terminal, from the
// board menu into a board's list, a mark, the lister with a search, and
// back out, the terminal given back at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "boards/index_record.h"
#include "tests/testing.h"

namespace velk {
namespace {

using velk::testing::PtyOptions;
using velk::testing::PtySession;
using velk::testing::TempTree;

// The directories and keys both runs' VELK.CFG begin with.
constexpr const char* kInstallation =
    "MYCALL \"QQ1ABC\"\r\n"
    "GENPATH \"C:\\MAIL\\\"\r\n"
    "INDEXPATH \"C:\\INDEX\\\"\r\n"
    "CODEPATH \"C:\\CODE\\\"\r\n"
    "MOUSE \"OFF\"\r\n";

// From velk's board menu, just started, into the board's message list:
// fine once the list shows `marked` and waits for a key.
::testing::AssertionResult OpenedBoardList(PtySession& p, const std::string& board, const std::string& marked) {
  if (!p.Started()) return ::testing::AssertionFailure() << p.error();
  if (!p.WaitIdle() || !p.WaitText(board)) return ::testing::AssertionFailure() << "no board menu with " << board;
  p.TypeKey("Enter");
  if (!p.WaitText(marked) || !p.WaitIdle()) return ::testing::AssertionFailure() << "no list showing " << marked;
  return ::testing::AssertionSuccess();
}

TEST(BrowserEndToEnd, BoardListMarkListerSearchAndBack) {
  ASSERT_TRUE(PtySession::VelkBinaryExists()) << "no velk binary";
  TempTree dir;
  const std::string root = dir.path();
  dir.File("velk/VELK.CFG", std::string(kInstallation) +
        "HEADER TEST\r\n"
        "{\r\n"
        "Q00\"From: \"\r\n"
        "S00\"From: %s\"\r\n"
        "N01\"Subject: %[^~]\"\r\n"
        "D02\"Date: %s\"\r\n"
        "T00\r\n"
        "}\r\n");
  // The index in a known order, nothing marked.
  std::vector<IndexRecord> index(2);
  index[0].call = "QQ2ABC";
  index[0].subject = "Treffen";
  index[0].file_name = "ALLE.001";
  index[1].call = "QQ3ABC";
  index[1].subject = "Digipeater";
  index[1].file_name = "ALLE.002";
  dir.File("INDEX/ALLE.Dir", EncodeIndexFile(index));
  dir.File("MAIL/ALLE/ALLE.001", "From: QQ2ABC\r\nSubject: Treffen\r\nDate: 01.05.94\r\n\r\nAm Sonntag.\r\n");
  dir.File("MAIL/ALLE/ALLE.002",
        "From: QQ3ABC\r\nSubject: Digipeater\r\nDate: 02.05.94\r\n\r\nDer Digi auf dem Berg\r\n"
        "hat neue Relais-Technik, das relais\r\nklickt nicht mehr.\r\n");

  PtyOptions o;
  o.env = {{"VELK_DRIVE_C", root}, {"VELK_HOME", root + "/velk"}};
  PtySession p(o);
  ASSERT_TRUE(OpenedBoardList(p, "ALLE", "Files markiert"));
  EXPECT_NE(p.RowText(0).find("    2 Files"), std::string::npos) << p.RowText(0);
  p.TypeKey("Down");
  ASSERT_TRUE(p.WaitIdle());
  p.Type(" ");  // mark it
  ASSERT_TRUE(p.WaitText(" 1 Files markiert"));
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.RowText(0).substr(0, 17), " VELK V 1.50    2");
  p.Type("l");
  ASSERT_TRUE(p.WaitText("liste: C:\\MAIL\\ALLE\\ALLE.002"));
  ASSERT_TRUE(p.WaitIdle());
  p.Type("f");
  ASSERT_TRUE(p.WaitText("Find <"));
  p.Type("RELAIS");
  p.TypeKey("Enter");
  ASSERT_TRUE(p.WaitIdle());
  // Both occurrences of the line, whatever their case, are highlighted.
  const std::string line = p.RowText(6);
  const size_t at = line.find("Relais");
  ASSERT_NE(at, std::string::npos) << line;
  const ColorScheme c;
  EXPECT_EQ(p.terminal().AttrAt(static_cast<int>(at), 6), c.MarkedTextColor);
  EXPECT_EQ(p.terminal().AttrAt(static_cast<int>(line.find("relais")), 6), c.MarkedTextColor);
  EXPECT_EQ(p.terminal().AttrAt(1, 6), c.TextColor);
  p.TypeKey("Esc");  // back to the list
  ASSERT_TRUE(p.WaitIdle());
  ASSERT_TRUE(p.WaitText(" 1 Files markiert"));
  p.TypeKey("Esc");  // back to the board menu
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.ScreenText().find("Files markiert"), std::string::npos);
  EXPECT_TRUE(p.terminal().Contains("ALLE"));
  p.TypeKey("Esc");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  std::string why;
  EXPECT_TRUE(p.TerminalRestored(&why)) << why;
  // The mark went into the index with the list.
  const std::vector<IndexRecord> stored = DecodeIndexFile(dir.Read("INDEX/ALLE.Dir"), 10);
  ASSERT_EQ(stored.size(), 2u);
  int marked = 0;
  for (const IndexRecord& r : stored) marked += r.mark;
  EXPECT_EQ(marked, 1);
}

// The example installation's capture of coded mails, filed with X, then
// B on the marked messages of the board BIN: the three parts of the 7PLUS
// code and the uuencoded file land in CODEPATH.
TEST(BrowserEndToEnd, ExampleCodesAreExtracted) {
  ASSERT_TRUE(PtySession::VelkBinaryExists()) << "no velk binary";
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path();
  ASSERT_TRUE(std::filesystem::exists(source / "examples" / "VELK.CFG")) << "no example installation";
  TempTree dir;
  const std::string root = dir.path();
  dir.File("velk/VELK.CFG", velk::testing::ReadHostFile(source / "examples" / "VELK.CFG"));
  for (const char* d : {"MAIL", "VELK/INDEX", "QSO", "CODE"}) dir.Dir(d);
  dir.File("CAPTURES/CODES.TXT", velk::testing::ReadHostFile(source / "examples" / "captures" / "CODES.TXT"));

  PtyOptions o;
  o.env = {{"VELK_DRIVE_C", root}, {"VELK_HOME", root + "/velk"}};
  {
    PtyOptions filing = o;
    filing.args = {"X", "C:\\CAPTURES\\CODES.TXT", "/QUIT"};
    PtySession p(filing);
    ASSERT_TRUE(p.Started()) << p.error();
    ASSERT_TRUE(p.WaitExit());
    ASSERT_EQ(p.ExitCode(), 0);
  }
  ASSERT_TRUE(dir.Exists("MAIL/BIN/BIN.004"));
  PtySession p(o);
  ASSERT_TRUE(OpenedBoardList(p, "BIN", " 4 Files markiert"));
  p.Type("b");
  ASSERT_TRUE(p.WaitIdle());
  p.TypeKey("Esc");
  ASSERT_TRUE(p.WaitIdle());
  p.TypeKey("Esc");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(root + "/CODE")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TEST.P01", "TEST.P02", "TEST.P03", "logbuch.UUE"}));
  const std::string part2 = dir.Read("CODE/TEST.P02");
  EXPECT_EQ(part2.substr(0, 20), " go_7+. 002 of 003 T");
  EXPECT_EQ(part2.substr(part2.size() - 25), " stop_7+. (TEST.P02/03)\r\n");
  EXPECT_EQ(std::count(part2.begin(), part2.end(), '\n'), 8);
  const std::string uu = dir.Read("CODE/logbuch.UUE");
  EXPECT_EQ(uu.substr(0, 23), "begin 644 logbuch.zip\r\n");
  EXPECT_EQ(uu.substr(uu.size() - 5), "end\r\n");
}

// Types Down and gives the bytes velk wrote for it (without the idle
// markers the harness asked for), printed under `what`.
size_t BytesForOneDown(PtySession& p, const std::string& what) {
  const size_t from = p.Output().size();
  p.TypeKey("Down");
  if (!p.WaitIdle()) ADD_FAILURE() << what << ": not idle again";
  std::string out = p.Output().substr(from);
  for (size_t at; (at = out.find(velk::testing::kIdleMarkerPrefix)) != std::string::npos;) {
    const size_t end = out.find(velk::testing::kIdleMarkerEnd, at);
    out.erase(at, end == std::string::npos ? std::string::npos : end + velk::testing::kIdleMarkerEnd.size() - at);
  }
  std::printf("[ bytes    ] %s: %zu\n", what.c_str(), out.size());
  return out.size();
}

// Whether screen row `row` holds text.
::testing::AssertionResult RowHas(const PtySession& p, int row, const std::string& text) {
  if (p.RowText(row).find(text) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " lacks \"" << text << "\": " << p.RowText(row);
}

// One line of scrolling, in the message list at its last row and in the
// lister, as a real terminal gets it: the list's rows move in a scroll
// region and only the row that came into view and the one the cursor
// left are written, within 200 bytes, and the screen is what a fresh
// drawing shows.
TEST(BrowserEndToEnd, OneLineScrollWritesAtMostTwoHundredBytes) {
  TempTree dir;
  const std::string root = dir.path();
  dir.File("velk/VELK.CFG", kInstallation);
  // Rows as long as real ones: a call, a subject of some 50 characters.
  std::vector<IndexRecord> index(100);
  for (size_t i = 0; i < index.size(); ++i) {
    index[i].call = "QQ" + std::to_string(i % 10) + "ABC";
    index[i].subject = PString("Rundspruch Nummer " + std::to_string(i) + " zum Thema Relaisfunkstellen", 80);
    index[i].file_name = "ALLE." + std::string(i + 1 < 10 ? "00" : i + 1 < 100 ? "0" : "") + std::to_string(i + 1);
    index[i].size = 1000 + static_cast<int32_t>(i);
    index[i].date = "12.05.94";
  }
  dir.File("INDEX/ALLE.Dir", EncodeIndexFile(index));
  std::string text;
  for (int i = 0; i < 200; ++i) {
    text += "Zeile " + std::to_string(i) + ": de QQ1ABC, Rundspruch ueber den Stand der Digipeater im Gebiet\r\n";
  }
  for (const IndexRecord& r : index) dir.File("MAIL/ALLE/" + r.file_name.str(), text);

  PtyOptions o;
  o.env = {{"VELK_DRIVE_C", root}, {"VELK_HOME", root + "/velk"}};
  PtySession p(o);
  ASSERT_TRUE(OpenedBoardList(p, "ALLE", "Files markiert"));
  for (int i = 0; i < 22; ++i) {  // to the last of the 23 list rows
    p.TypeKey("Down");
    ASSERT_TRUE(p.WaitIdle());
  }
  ASSERT_TRUE(RowHas(p, 23, "Nummer 22 "));
  const ColorScheme c;
  for (int step = 1; step <= 2; ++step) {
    const std::string what = "list, scroll " + std::to_string(step);
    SCOPED_TRACE(what);
    EXPECT_LE(BytesForOneDown(p, what), 200u);
    EXPECT_TRUE(RowHas(p, 1, "Nummer " + std::to_string(step) + " "));
    EXPECT_TRUE(RowHas(p, 22, "Nummer " + std::to_string(21 + step) + " "));
    EXPECT_TRUE(RowHas(p, 23, "Nummer " + std::to_string(22 + step) + " "));
    EXPECT_EQ(p.terminal().AttrAt(0, 22), c.TextColor);
    EXPECT_EQ(p.terminal().AttrAt(0, 23), c.CursorTextColor);
    EXPECT_TRUE(RowHas(p, 24, "Command\xE2\x96\xBA"));
  }
  // The screen as the list draws it afresh (Right and Left redraw it).
  const std::string scrolled = p.ScreenText();
  const std::string scrolled_attrs = p.ScreenAttrs();
  p.TypeKey("Right");
  ASSERT_TRUE(p.WaitIdle());
  p.TypeKey("Left");
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.ScreenText(), scrolled);
  EXPECT_EQ(p.ScreenAttrs(), scrolled_attrs);

  p.Type("l");
  ASSERT_TRUE(p.WaitText("liste: C:\\MAIL\\ALLE\\ALLE.025"));
  ASSERT_TRUE(p.WaitIdle());
  for (int step = 1; step <= 2; ++step) {
    const std::string what = "lister, scroll " + std::to_string(step);
    SCOPED_TRACE(what);
    EXPECT_LE(BytesForOneDown(p, what), 200u);
    EXPECT_TRUE(RowHas(p, 1, "Zeile " + std::to_string(step) + ":"));
    EXPECT_TRUE(RowHas(p, 23, "Zeile " + std::to_string(22 + step) + ":"));
    EXPECT_TRUE(RowHas(p, 24, "Command\xE2\x96\xBA"));
  }
  for (int i = 0; i < 2; ++i) {  // the lister, the list
    p.TypeKey("Esc");
    ASSERT_TRUE(p.WaitIdle());
  }
  p.TypeKey("Esc");
  ASSERT_ENDED_CLEANLY(p);
}

}  // namespace
}  // namespace velk
