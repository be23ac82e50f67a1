// Tests of telling monitor captures apart by their first bytes.
#include "monitor/monitor_format.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

TEST(DetectMonitorFormat, ByTheFirstBytes) {
  struct Case {
    std::string head;
    MonitorFormat format;
    const char* note;
  };
  const Case cases[] = {
      {std::string("\xD4\xC3\xB2\xA1\x02\x00\x04\x00", 8), MonitorFormat::kPcap, "pcap, little endian"},
      {"\xA1\xB2\xC3\xD4", MonitorFormat::kPcap, "pcap, big endian"},
      {"\x4D\x3C\xB2\xA1", MonitorFormat::kPcap, "pcap, nanoseconds"},
      {"\x0A\x0D\x0D\x0A", MonitorFormat::kPcap, "pcapng"},
      {"\xD4\xC3\xB2", MonitorFormat::kTncText, "too short for a magic"},
      {"text\r\nfm QQ1ABC to QQ2XYZ ctl I00 pid F0\r\nHallo\r\n", MonitorFormat::kTncText, "a TNC"},
      {"fm QQ1ABC to QQ2XYZ via QQ3DIG* ctl I00 pid F0\r\n", MonitorFormat::kTncText, "a TNC, with a path"},
      {"d710: fm QQ1ABC to QQ2XYZ ctl SABM+ 14:12:54\n", MonitorFormat::kLinuxText, "listen"},
      {"1:fm QQ1ABC to QQ2XYZ ctl I64^ pid CE [3] - 17.05.26 10:33:07\n", MonitorFormat::kLinuxText, "(X)Net"},
      {"Subject: trace\n> fm QQ1ABC to QQ2XYZ ctl DMv\n", MonitorFormat::kLinuxText, "quoted in a mail"},
      {"Dire Wolf version 1.6\n\n[0.3] QQ1ABC>QQ2XYZ:(SABM cmd, p=1)\n", MonitorFormat::kDirewolfText,
       "direwolf"},
      {"fm QQ1ABC to QQ2XYZ ctl I00\r\n[0.3] QQ1ABC>QQ2XYZ:(SABM cmd, p=1)\n", MonitorFormat::kTncText,
       "the first header decides"},
      {"", MonitorFormat::kTncText, "empty"},
      {"no header at all\n", MonitorFormat::kTncText, "no header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(DetectMonitorFormat(c.head), c.format);
  }
}

}  // namespace
}  // namespace velk
