// AX.25 pcap files, read with libpcap: link type 3 (DLT_AX25, the frame
// without flags and FCS) and 202 (DLT_AX25_KISS, a KISS type byte before
// it), in pcap or pcapng form, as tcpdump, tshark and VELK's own
// recording (pcap_writer.h) write them.
//
// Every record becomes a frame record through the AX.25 decoder
// (ax25_frame.h).  What cannot be one is skipped and counted: a record cut
// shorter than the frame was (a small snapshot length), a malformed frame,
// a record cut off at the end of the file (reading stops there).  Records
// whose KISS byte names no data frame are passed over.  A file of another
// link type gives no frames at all; its link type is kept for the message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "monitor/monitor_frame.h"

typedef struct pcap pcap_t;

namespace velk {

inline constexpr int kLinkTypeAx25 = 3;
inline constexpr int kLinkTypeAx25Kiss = 202;

struct PcapCounts {
  int64_t records = 0;    // records read
  int64_t frames = 0;     // frames handed on
  int64_t malformed = 0;  // records cut short, malformed frames, a record cut off at the end
  int64_t not_data = 0;   // KISS records of other commands
  int link_type = -1;     // the file's link type
  bool cut_off = false;   // the file ends inside a record
};

class PcapReader {
 public:
  PcapReader() = default;
  ~PcapReader();
  PcapReader(const PcapReader&) = delete;
  PcapReader& operator=(const PcapReader&) = delete;

  /// Opens a pcap or pcapng file; false (with error()) when libpcap cannot
  /// read it.
  bool OpenFile(const std::string& host_path);
  /// Opens bytes held in memory (tests, fuzzing); the bytes must outlive
  /// the reader.
  bool OpenBytes(std::string_view bytes);
  /// Whether the link type is one of AX.25's.
  bool Ax25() const { return counts_.link_type == kLinkTypeAx25 || counts_.link_type == kLinkTypeAx25Kiss; }
  /// Reads every record, giving the frames to sink, and calls progress
  /// with the file position after each record.  Nothing for another link
  /// type.
  void ReadAll(FrameSink& sink, const std::function<void(int64_t)>& progress = {});

  const PcapCounts& counts() const { return counts_; }
  const std::string& error() const { return error_; }

 private:
  bool Opened(pcap_t* p, const char* errbuf);

  pcap_t* pcap_ = nullptr;
  std::FILE* memory_ = nullptr;
  ConnectionModes modes_;
  MonitorFrame frame_;
  PcapCounts counts_;
  std::string error_;
};

/// Reads a whole pcap file held in memory into sink (the fuzz target's
/// entry); returns the counts (link_type -1: not readable).
PcapCounts ReadPcapBytes(std::string_view bytes, FrameSink& sink);

}  // namespace velk
