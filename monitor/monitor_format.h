// Which kind of monitor capture a file holds, told by its first bytes, not
// its name.
//
//   pcap      the magic of a pcap file (either byte order, micro- or
//             nanosecond time stamps) or of a pcapng file;
//   direwolf  the first frame line is direwolf's ("[0.3] A>B:...");
//   Linux     the first header has a port name ("d710: fm ..." or
//             "1:fm ...") or a mail's quote before "fm";
//   TNC text  anything else: a terminal's monitor, headers from the
//             line's first column (also a file without any header).
#pragma once

#include <cstddef>
#include <string_view>

namespace velk {

enum class MonitorFormat { kTncText, kLinuxText, kDirewolfText, kPcap };

/// The bytes looked at.
inline constexpr size_t kFormatProbeBytes = 64 * 1024;

/// The format of a capture whose first bytes (up to kFormatProbeBytes) are head.
MonitorFormat DetectMonitorFormat(std::string_view head);

/// Whether the bytes begin with a pcap or pcapng magic number.
bool HasPcapMagic(std::string_view head);

}  // namespace velk
