// The recording of a live run: every KISS data frame received, as it came
// (type byte and AX.25 bytes), into a pcap file of link type 202
// (DLT_AX25_KISS) that tshark and velk M read.
//
// The file is written under a hidden temporary name in the target's
// directory (".<name>.XXXXXX", created anew, never through a link) and
// each record is flushed as it is written, so a run that is killed leaves
// every frame received there.  Finish syncs it and renames it to its name,
// replacing what was there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

typedef struct pcap pcap_t;
typedef struct pcap_dumper pcap_dumper_t;

namespace velk {

class PcapWriter {
 public:
  PcapWriter() = default;
  ~PcapWriter();
  PcapWriter(const PcapWriter&) = delete;
  PcapWriter& operator=(const PcapWriter&) = delete;

  /// Starts the recording for host_path; false with error() when the
  /// temporary file cannot be made.
  bool Create(const std::string& host_path);
  /// Writes one record: the KISS frame (type byte first) received at the
  /// time given (microseconds since 1970).  False when the write fails.
  bool Write(std::string_view kiss_frame, int64_t time_us);
  /// Syncs the recording and gives it its name.  False with error() when
  /// that fails (the temporary file is kept then).
  bool Finish();

  const std::string& error() const { return error_; }
  const std::string& temporary_path() const { return temp_path_; }
  int64_t records() const { return records_; }

 private:
  pcap_t* pcap_ = nullptr;
  pcap_dumper_t* dumper_ = nullptr;
  std::string path_;
  std::string temp_path_;
  std::string error_;
  int64_t records_ = 0;
};

}  // namespace velk
