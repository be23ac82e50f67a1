// Tests of the direwolf printout reader: frame lines one by one, and two
// printouts of direwolf 1.6 itself (testdata/README.md) of the same
// fifteen frames, plain and with "-d u", which give the same records.
#include "monitor/direwolf_text_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/monitor_frames.h"

namespace velk {
namespace {


std::string TestData(const std::string& name) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "testdata" / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<MonitorFrame> Read(std::string_view text, int64_t* skipped = nullptr) {
  return testing::ReadPrintout<DirewolfTextReader>(text, skipped);
}

TEST(ParseDirewolfLine, FrameLines) {
  struct Case {
    std::string line;
    bool ok;
    std::string header;  // the TNC's header line
    std::string text;
  };
  const Case cases[] = {
      {"[0.3] QQ1ABC>QQ2XYZ:(I cmd, n(s)=5, n(r)=2, p=1, pid=0xf0)Zeile<0x0d>", true,
       "fm QQ1ABC to QQ2XYZ ctl I25+ pid F0", "Zeile<0x0d>"},
      {"[0L] QQ1ABC>QQ2XYZ-3,QQ3DIG,QQ4DIG*,QQ5DIG:(RR res, n(r)=3, f=0)", true,
       "fm QQ1ABC to QQ2XYZ-3 via QQ3DIG* QQ4DIG* QQ5DIG ctl RR3v", ""},
      {"[0.3 12:26:56] QQ1ABC>QQ2XYZ:(SABME cmd, p=1)", true, "fm QQ1ABC to QQ2XYZ ctl SABME+", ""},
      {"[1] QQ1ABC>APRS,WIDE1-1:!4903.50N/07201.75W-", true, "fm QQ1ABC to APRS via WIDE1-1 ctl UI^ pid F0",
       "!4903.50N/07201.75W-"},
      {"[0.3] QQ1ABC>QQ2XYZ:(not a description", true, "fm QQ1ABC to QQ2XYZ ctl UI^ pid F0",
       "(not a description"},
      {"\x1b[0;32m[0.3] QQ1ABC>QQ2XYZ:(DM res, f=1)\x1b[0m", true, "fm QQ1ABC to QQ2XYZ ctl DM-", ""},
      {"[0.3] QQ1ABC QQ2XYZ:(DM res, f=1)", false, "", ""},
      {"[0.3] >QQ2XYZ:(DM res, f=1)", false, "", ""},
      {"QQ1ABC audio level = 198(105/101)   [NONE]   |||||||__", false, "", ""},
      {"[NONE] QQ1ABC>QQ2XYZ:x", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    MonitorFrame f;
    std::string text;
    ASSERT_EQ(ParseDirewolfLine(c.line, f, text), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(TncHeaderLine(f), c.header);
    EXPECT_EQ(text, c.text);
  }
}

TEST(DirewolfBytes, EscapesBackToBytes) {
  EXPECT_EQ(DirewolfBytes("a<0x0d>b<0xFF><0x00>"), std::string("a\rb\xFF\0", 5));
  EXPECT_EQ(DirewolfBytes("<0x0>x<0xzz><0x41"), "<0x0>x<0xzz><0x41");
}

// The frames the transmitting direwolf was given, as a TNC prints them.
std::vector<std::pair<std::string, std::vector<std::string>>> SentFrames() {
  return {
      {"fm QQ5USR to QQ6NOD via QQ3DIG* QQ4DIG ctl I00^ pid F0", {"digipeated"}},
      {"fm QQ1ABC to QQ2BBS-3 ctl SABM+", {}},
      {"fm QQ2BBS-3 to QQ1ABC ctl UA-", {}},
      {"fm QQ2BBS-3 to QQ1ABC ctl I00^ pid F0", {"Willkommen in der Box", "Nachrichten f\x81r QQ1ABC: 2"}},
      {"fm QQ1ABC to QQ2BBS-3 ctl RR1v", {}},
      {"fm QQ1ABC to QQ2BBS-3 ctl I10^ pid F0", {"L"}},
      {"fm QQ2BBS-3 to QQ1ABC ctl I11^ pid F0", {"Nr  Von    Titel", "1   QQ7XYZ Treffen am Sonntag"}},
      {"fm QQ2BBS-3 to QQ1ABC ctl I11^ pid F0", {"Nr  Von    Titel", "1   QQ7XYZ Treffen am Sonntag"}},
      {"fm QQ2BBS-3 to QQ1ABC ctl I13^ pid F0", {"2   QQ8ABC Gr\x81\xe1" "e aus M\x81nchen"}},
      {"fm QQ9BCN to BEACON ctl UI^ pid F0", {"Bake: QQ9BCN in JO31"}},
      {"fm QQ9BCN to NODES ctl UI^", {"\xffNODE  "}},
      {"fm QQ2BBS-3 to QQ1ABC ctl I14^ pid F0", {"QQ1ABC de QQ2BBS>"}},
      {"fm QQ1ABC to QQ2BBS-3 ctl I51^ pid F0", {"B"}},
      {"fm QQ1ABC to QQ2BBS-3 ctl DISC+", {}},
      {"fm QQ2BBS-3 to QQ1ABC ctl UA-", {}},
  };
}

TEST(DirewolfTextReader, DirewolfsOwnPrintoutsGiveTheFramesSent) {
  for (const char* name : {"direwolf_monitor.txt", "direwolf_monitor_du.txt"}) {
    SCOPED_TRACE(name);
    const std::string text = TestData(name);
    ASSERT_FALSE(text.empty());
    int64_t skipped = -1;
    const std::vector<MonitorFrame> frames = Read(text, &skipped);
    EXPECT_EQ(skipped, 0);
    const auto sent = SentFrames();
    ASSERT_EQ(frames.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(sent[i].first);
      EXPECT_EQ(frames[i].header_line, sent[i].first);
      EXPECT_EQ(frames[i].lines, sent[i].second);
    }
  }
  EXPECT_EQ(Read(TestData("direwolf_monitor.txt")), Read(TestData("direwolf_monitor_du.txt")));
}

TEST(DirewolfTextReader, TextOnTheNextLineAndLinesThatAreNoFrames) {
  int64_t skipped = 0;
  const std::vector<MonitorFrame> frames = Read(
      "[0.3] QQ1ABC>QQ2XYZ:(I cmd, n(s)=0, n(r)=0, p=0, pid=0xf0)\n"
      "Text below<0x0d>\n"
      "[0.3] QQ1ABC>QQ2XYZ:(I cmd, n(s)=1, n(r)=0, p=0, pid=0xf0)Gr\xc3\xbc\xc3\x9f" "e<0x0d>\n"
      "Gr<0x81><0xe1>e<0x0d>\n"  // "-d u" after a terminal made UTF-8 of the text
      "[0.3] QQ1ABC>QQ2XYZ:(I cmd, n(s)=2, n(r)=0, p=0, pid=0xf0)kept<0x0d>\n"
      "other text<0x0d>\n"
      "[0.3] QQ1ABC>QQ2XYZ:(RR cmd, n(r)=x, p=0)\n"
      "[0.3] QQ1ABC>QQ2XYZ:(I cmd, n(s)=3, n(r)=0, p=0, pid=0xf0)\n"
      "\n"
      "QQ1ABC audio level = 198(105/101)   [NONE]   |||||||__\n",
      &skipped);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].lines, std::vector<std::string>{"Text below"});
  EXPECT_EQ(frames[1].lines, std::vector<std::string>{"Gr\x81\xe1" "e"});
  EXPECT_EQ(frames[2].lines, std::vector<std::string>{"kept"});
  EXPECT_TRUE(frames[3].lines.empty());
  EXPECT_EQ(skipped, 1);  // the RR line with a damaged n(r)
}

}  // namespace
}  // namespace velk
