// The same frames in every form a monitor source gives them give the same
// QSO files: a terminal's monitor text, listen's plain text, (X)Net's hex
// dumps, direwolf's printout with and without "-d u", pcap and pcapng
// files.  The forms are told apart by their bytes, not the file's name;
// what cannot be read is counted in a box at the end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/testing.h"

namespace velk {
namespace {

using namespace testing;

TEST(MonitorSources, TheSameFramesInEveryFormGiveTheSameQsoFiles) {
  struct Form {
    std::string name;
    std::string (*write)(const std::vector<SentFrame>&);
    bool any_bytes;  // the form carries any byte of a text
  };
  const Form forms[] = {
      {"listen plain text", AsLinuxPlainText, false},
      {"(X)Net hex dump", AsLinuxHexDump, true},
      {"direwolf", [](const std::vector<SentFrame>& f) { return AsDirewolfText(f); }, true},
      {"direwolf -d u", [](const std::vector<SentFrame>& f) { return AsDirewolfText(f, true); }, true},
      {"pcap, link type 3", [](const std::vector<SentFrame>& f) { return PcapBytes().File(f); }, true},
      {"pcap, link type 202, big endian",
       [](const std::vector<SentFrame>& f) {
         PcapBytes p;
         p.link_type = 202;
         p.big_endian = true;
         return p.File(f);
       },
       true},
      {"pcapng", [](const std::vector<SentFrame>& f) { return PcapngFile(f, 202); }, true},
  };
  MonitorRun run;
  for (const auto& frames : {ExampleQsoFrames(), AnyBytesFrames()}) {
    const bool printable = frames.size() == ExampleQsoFrames().size();
    const std::map<std::string, std::string> expected = run.Split(AsTncText(frames));
    ASSERT_EQ(expected.size(), printable ? 4u : 2u);
    for (const Form& form : forms) {
      if (!printable && !form.any_bytes) continue;
      SCOPED_TRACE(form.name + (printable ? "" : ", any bytes"));
      EXPECT_EQ(run.Split(form.write(frames)), expected);
    }
  }
  EXPECT_TRUE(run.ErrorLines().empty());
}

TEST(MonitorSources, SabmeConnectionsAreCountedInEveryForm) {
  const std::vector<SentFrame> frames = {
      OtherFrame("QQ1ABC", "QQ2XYZ", FrameType::kSABME, FrameRole::kCommand, true),
      IFrame("QQ1ABC", "QQ2XYZ", 0, 0, "not split\r"),
      IFrame("QQ5AAA", "QQ6BBB", 0, 0, "split\r"),
  };
  for (auto write : {AsTncText, AsLinuxPlainText, AsLinuxHexDump}) {
    MonitorRun run;
    EXPECT_EQ(run.Split(write(frames)).size(), 1u);
    EXPECT_EQ(run.ErrorLines(), std::vector<std::string>{"2 Frames aus Modulo-128-Verbindungen (SABME) nicht sortiert"});
  }
}

TEST(MonitorSources, WhatCannotBeReadIsCountedAndNamed) {
  PcapBytes p3, ethernet;
  ethernet.link_type = 1;
  const std::string good = EncodeAx25(IFrame("QQ1ABC", "QQ2XYZ", 0, 0, "x").frame, "x");
  struct Case {
    std::string bytes;
    size_t files;
    std::vector<std::string> lines;
    const char* note;
  };
  const Case cases[] = {
      {p3.Header() + p3.Record("", 0) + p3.Record(good, 1) + p3.Record(good.substr(0, 10), 2) +
           p3.Record(good, 3).substr(0, 20),
       1, {"3 unlesbare Frames \x81" "bersprungen"}, "a frame of 0 bytes, a broken one, a record cut off"},
      {ethernet.File({IFrame("QQ1ABC", "QQ2XYZ", 0, 0, "x")}), 0,
       {"pcap-Datei mit Linktyp 1: keine AX.25-Frames (3, 202)"}, "Ethernet"},
      {std::string("\xD4\xC3\xB2\xA1\x02\x00", 6), 0,
       {"pcap-Datei nicht lesbar: truncated dump file"},
       "a header cut off"},
      {"ax0: fm QQ1ABC to QQ2XYZ ctl I00^ pid=F0(Text) len 2\nab\nax0: fm QQ1ABC ctl I01^\n", 1,
       {"1 unlesbare Frames \x81" "bersprungen"}, "a Linux header that cannot be read"},
      {"[0.3] QQ1ABC>QQ2XYZ:(I cmd, n(s)=0, n(r)=0, p=0, pid=0xf0)ab\n[0.3] QQ1ABC QQ2XYZ:\n", 1,
       {"1 unlesbare Frames \x81" "bersprungen"}, "a direwolf line that cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    MonitorRun run;
    EXPECT_EQ(run.Split(c.bytes).size(), c.files);
    // A box holds 77 characters; libpcap's reasons run longer.
    ASSERT_EQ(run.ErrorLines().size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(run.ErrorLines()[i].substr(0, c.lines[i].size()), c.lines[i]);
  }
}

}  // namespace
}  // namespace velk
