// Telling monitor captures apart by their first bytes.
#include "monitor/monitor_format.h"

#include "monitor/direwolf_text_reader.h"
#include "monitor/linux_text_reader.h"
#include "monitor/tnc_text_reader.h"
#include "text/text_lines.h"

namespace velk {

bool HasPcapMagic(std::string_view head) {
  if (head.size() < 4) return false;
  static constexpr std::string_view kMagics[] = {
      "\xD4\xC3\xB2\xA1", "\xA1\xB2\xC3\xD4",  // microseconds, little and big endian
      "\x4D\x3C\xB2\xA1", "\xA1\xB2\x3C\x4D",  // nanoseconds
      "\x0A\x0D\x0D\x0A",                      // pcapng section header block
  };
  for (std::string_view m : kMagics) {
    if (head.substr(0, 4) == m) return true;
  }
  return false;
}

MonitorFormat DetectMonitorFormat(std::string_view head) {
  if (HasPcapMagic(head)) return MonitorFormat::kPcap;
  head = head.substr(0, kFormatProbeBytes);
  MonitorFormat found = MonitorFormat::kTncText;
  bool decided = false;
  MonitorFrame frame;
  std::string text;
  LinuxHeader linux_head;
  PrintoutLines lines;
  auto look = [&](std::string_view line) {
    if (decided) return;
    if (ParseDirewolfLine(line, frame, text)) {
      found = MonitorFormat::kDirewolfText;
      decided = true;
    } else if (ParseTncHeader(line, frame)) {
      decided = true;
    } else if (ParseLinuxHeader(line, frame, linux_head) && (linux_head.port || linux_head.quote > 0)) {
      found = MonitorFormat::kLinuxText;
      decided = true;
    }
  };
  lines.Feed(head, look);
  lines.End(look);
  return found;
}

}  // namespace velk
