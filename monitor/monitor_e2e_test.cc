// The monitor command end to end: velk M in a pseudo-terminal on the example
// installation (examples/VELK.CFG and the example monitor captures) and on
// a generated capture large enough for the progress bar to move.  What the
// terminal showed while the split ran is read back by replaying the
// program's output into a terminal emulator piece by piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_sandbox.h"
#include "tests/pty_harness.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using velk::testing::PtyOptions;
using velk::testing::PtySession;
using velk::testing::VirtualTerminal;

fs::path Examples() { return fs::path(__FILE__).parent_path().parent_path() / "examples"; }

std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// About `bytes` of capture: 20 QSOs taking turns, one short line per frame.
std::string BigCapture(size_t bytes) {
  std::string s;
  s.reserve(bytes + 100);
  for (int i = 0; s.size() < bytes; ++i) {
    const int q = i % 20;
    s += "fm QQ1A" + std::string(1, static_cast<char>('A' + q)) + "A to QQ2B" +
         std::string(1, static_cast<char>('A' + q)) + "B ctl I0" + std::to_string(i / 20 % 8) +
         "^ pid F0\r\nFrame " + std::to_string(i) + "\r\n";
  }
  return s;
}

TEST(MonitorInATerminal, WindowSpinnerAndMovingBarThenTheQsoFiles) {
  if (!PtySession::VelkBinaryExists()) GTEST_SKIP() << "no velk binary";
  if (!fs::exists(Examples() / "VELK.CFG")) GTEST_SKIP() << "no example installation";
  velk::testing::TempTree tree;
  tree.Dir("velk");
  fs::copy_file(Examples() / "VELK.CFG", tree.At("velk/VELK.CFG"));
  tree.Dir("drive-c/QSO");
  tree.Dir("drive-c/MON");
  for (const char* f : {"CHANNEL1.MON", "BEACONS.MON"}) {
    fs::copy_file(Examples() / "monitor" / f, tree.At(std::string("drive-c/MON/") + f));
  }
  tree.File("drive-c/MON/BIG.MON", BigCapture(24u << 20));

  PtyOptions o;
  o.args = {"M", "C:\\MON\\*.MON"};
  o.env = {{"VELK_HOME", tree.At("velk")}, {"VELK_DRIVE_C", tree.At("drive-c")}};
  o.cwd = tree.At("drive-c");
  PtySession p(o);
  ASSERT_TRUE(p.Started()) << p.error();
  ASSERT_TRUE(p.WaitExit(60000));
  EXPECT_EQ(p.ExitCode(), 0);
  std::string why;
  EXPECT_TRUE(p.TerminalRestored(&why)) << why;

  // Replay: the window over BIG.MON with its title, a spinner glyph in the
  // title's leading blanks, and a bar in the bottom frame line (0-based
  // columns 12..61 of row 13) seen part-way, not only empty or full.
  VirtualTerminal vt(25, 80);
  const std::string& out = p.Output();
  bool title = false, spinner = false, partial_bar = false;
  for (size_t at = 0; at < out.size(); at += 256) {
    vt.Feed(std::string_view(out).substr(at, 256));
    if (!vt.Contains("sortiere: C:\\MON\\BIG.MON ")) continue;
    title = true;
    const char32_t glyph = vt.CharAt(12, 5);
    spinner = spinner || glyph == U'\u2502' || glyph == U'/' || glyph == U'-' || glyph == U'\\';
    int fill = 0, dots = 0;
    for (int c = 12; c < 62; ++c) {
      fill += vt.CharAt(c, 13) == U'#';
      dots += vt.CharAt(c, 13) == U'.';
    }
    partial_bar = partial_bar || (fill > 0 && dots > 0 && fill + dots == 50 &&
                                  vt.CharAt(12 + fill - 1, 13) == U'#');
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(spinner);
  EXPECT_TRUE(partial_bar);

  // Four QSOs from the example channel, none from the beacons, twenty from
  // the generated capture; the captures stay (DELETE-M is off).
  const std::vector<std::string> qso = List(tree.At("drive-c/QSO"));
  EXPECT_EQ(qso.size(), 24u);
  for (const char* f : {"QQ1ABC.1", "QQ2BBS.1", "QQ3DEF.1", "QQ4NOD.1", "QQ2BAB.1", "QQ2BTB.1"}) {
    EXPECT_TRUE(std::find(qso.begin(), qso.end(), f) != qso.end()) << f;
  }
  EXPECT_EQ(List(tree.At("drive-c/MON")).size(), 3u);
}

}  // namespace
}  // namespace velk
