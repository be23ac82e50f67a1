// Filing end to end: velk in a pseudo-terminal on the example installation
// (examples/VELK.CFG and its captures) files the captures with X and opens
// the board menu; a mark changed there is kept; A asks its questions and
// files the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boards/board_list.h"
#include "boards/index_record.h"
#include "tests/testing.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using velk::testing::PtyOptions;
using velk::testing::PtySession;
using velk::testing::TempTree;

// The example installation next to this source file.
fs::path Examples() { return fs::path(__FILE__).parent_path().parent_path() / "examples"; }

// The demo's layout: VELK.CFG in velk/, drive C with the directories the
// configuration names and the example captures in C:\CAPTURES\.
PtyOptions ExampleInstallation(const TempTree& dir, std::vector<std::string> args) {
  fs::create_directories(dir.At("velk"));
  fs::copy_file(Examples() / "VELK.CFG", dir.At("velk/VELK.CFG"));
  for (const char* d : {"drive-c/MAIL", "drive-c/VELK/INDEX", "drive-c/QSO", "drive-c/CODE",
                        "drive-c/CAPTURES"}) {
    dir.Dir(d);
  }
  for (const char* f : {"BOX1203.TXT", "GATE0512.TXT", "PBX0305.TXT"}) {
    fs::copy_file(Examples() / "captures" / f, dir.At(std::string("drive-c/CAPTURES/") + f));
  }
  PtyOptions o;
  o.args = std::move(args);
  o.env = {{"VELK_HOME", dir.At("velk")}, {"VELK_DRIVE_C", dir.At("drive-c")}};
  o.cwd = dir.At("drive-c");
  return o;
}

TEST(FilingEndToEnd, ExampleCapturesIntoBoardsThenTheBoardMenu) {
  ASSERT_TRUE(PtySession::VelkBinaryExists()) << "no velk binary";
  ASSERT_TRUE(fs::exists(Examples() / "VELK.CFG")) << "no example installation";
  TempTree dir;
  PtySession p(ExampleInstallation(dir, {"X", "C:\\CAPTURES\\*.TXT"}));
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.RowText(0).substr(0, 33), " VELK V 1.50" + std::string(11, ' ') + "4 Rubriken");
  std::string row = "    ";
  for (std::string b : {"ALLE", "DX", "SAT", "TECHNIK"}) row += b + std::string(15 - b.size(), ' ');
  EXPECT_EQ(p.RowText(2), row + std::string(80 - row.size(), ' '));
  // Every board got new mail: marked; the cursor on the board of the last
  // mail filed (DX, from the last capture).
  const ColorScheme colors;
  EXPECT_EQ(p.terminal().AttrAt(4, 2), colors.MarkedTextColor);
  EXPECT_EQ(p.terminal().AttrAt(19, 2), colors.CursorMarkedTextColor);
  EXPECT_EQ(p.terminal().AttrAt(49, 2), colors.MarkedTextColor);

  // Unmark DX, move on, leave: the menu after X saves the marks too.
  p.Type(" ");
  p.TypeKey("Right");
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(p.terminal().AttrAt(19, 2), colors.TextColor);
  EXPECT_EQ(p.terminal().AttrAt(34, 2), colors.CursorMarkedTextColor);
  p.TypeKey("Esc");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  std::string why;
  EXPECT_TRUE(p.TerminalRestored(&why)) << why;

  BoardList expected;
  expected.entries = {{"ALLE", 1}, {"DX", 0}, {"SAT", 1}, {"TECHNIK", 1}};
  EXPECT_EQ(dir.Read("drive-c/VELK/INDEX/VELK.RUB"), EncodeBoardFile(expected));
  EXPECT_EQ(dir.List("drive-c/MAIL/ALLE"),
            (std::vector<std::string>{"ALLE.001", "ALLE.002", "ALLE.003"}));
  EXPECT_EQ(dir.List("drive-c/MAIL/SAT"), (std::vector<std::string>{"SAT.001", "SAT.002"}));
  EXPECT_EQ(dir.Read("drive-c/VELK/INDEX/TECHNIK.Dir").size(), 119u);
  EXPECT_EQ(dir.List("drive-c/CAPTURES").size(), 3u);  // DELETE-X is off
}

TEST(FilingEndToEnd, QuitFilesAndEndsWithoutTheMenu) {
  ASSERT_TRUE(PtySession::VelkBinaryExists()) << "no velk binary";
  ASSERT_TRUE(fs::exists(Examples() / "VELK.CFG")) << "no example installation";
  TempTree dir;
  PtySession p(ExampleInstallation(dir, {"X", "C:\\CAPTURES\\*.TXT", "/QUIT", "/DELETE"}));
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_TRUE(p.TerminalRestored());
  EXPECT_EQ(dir.List("drive-c/MAIL"), (std::vector<std::string>{"ALLE", "DX", "SAT", "TECHNIK"}));
  EXPECT_EQ(dir.List("drive-c/CAPTURES"), std::vector<std::string>{});  // /DELETE
}

TEST(FilingEndToEnd, SingleMessageDialog) {
  ASSERT_TRUE(PtySession::VelkBinaryExists()) << "no velk binary";
  ASSERT_TRUE(fs::exists(Examples() / "VELK.CFG")) << "no example installation";
  TempTree dir;
  PtyOptions o = ExampleInstallation(dir, {"A", "C:\\NOTIZ.TXT"});
  dir.File("drive-c/NOTIZ.TXT", "Erste Zeile\r\nZweite Zeile\r\n");
  PtySession p(o);
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_TRUE(p.terminal().Contains(" Nachricht Hinzuf\u00fcgen : C:\\NOTIZ.TXT "));
  EXPECT_EQ(p.RowText(4).substr(5, 11), "Erste Zeile");  // after the frame's side
  EXPECT_TRUE(p.terminal().Contains("Rubrik: "));
  p.Type("technik\r");
  ASSERT_TRUE(p.WaitIdle());
  p.Type("qq9zz\r");
  ASSERT_TRUE(p.WaitIdle());
  p.Type("Notiz vom Treffen\r");
  ASSERT_TRUE(p.WaitExit());
  EXPECT_EQ(p.ExitCode(), 0);
  const std::string msg = dir.Read("drive-c/MAIL/TECHNIK/TECHNIK.001");
  EXPECT_EQ(msg.substr(0, 10), "*** QQ9ZZ ");
  EXPECT_NE(msg.find("\r\n\r\n\r\nNotiz vom Treffen\r\nErste Zeile\r\nZweite Zeile\r\n"),
            std::string::npos);
  BoardList expected;
  expected.entries = {{"TECHNIK", 1}};
  EXPECT_EQ(dir.Read("drive-c/VELK/INDEX/VELK.RUB"), EncodeBoardFile(expected));

  // Without a call: the example's VELK-A definition still reads the date
  // and gives no sender.
  dir.File("drive-c/NOTIZ.TXT", "Dritte Zeile\r\n");
  PtySession q(o);
  ASSERT_TRUE(q.Started()) << q.error();
  ASSERT_TRUE(q.WaitIdle());
  q.Type("technik\r");
  ASSERT_TRUE(q.WaitIdle());
  q.Type("\r");
  ASSERT_TRUE(q.WaitIdle());
  q.Type("ohne Call\r");
  ASSERT_TRUE(q.WaitExit());
  const std::string second = dir.Read("drive-c/MAIL/TECHNIK/TECHNIK.002");
  const std::string date = second.substr(13, 8);
  std::vector<IndexRecord> records = DecodeIndexFile(dir.Read("drive-c/VELK/INDEX/TECHNIK.Dir"), 10);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].call, "QQ9ZZ");
  EXPECT_EQ(records[0].date.str(), date);
  EXPECT_EQ(records[0].subject, "Notiz vom Treffen");
  EXPECT_EQ(records[1].call, "");
  EXPECT_EQ(records[1].date.str(), date);
  EXPECT_EQ(records[1].subject, "ohne Call");
}

}  // namespace
}  // namespace velk
