// AX.25 pcap files through libpcap.
#include "monitor/pcap_reader.h"

#include <pcap/pcap.h>

#include "monitor/ax25_frame.h"

namespace velk {

PcapReader::~PcapReader() {
  if (pcap_ != nullptr) pcap_close(pcap_);  // closes memory_ too
}

bool PcapReader::Opened(pcap_t* p, const char* errbuf) {
  if (p == nullptr) {
    error_ = errbuf;
    return false;
  }
  pcap_ = p;
  counts_.link_type = pcap_datalink(p);
  return true;
}

bool PcapReader::OpenFile(const std::string& host_path) {
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  return Opened(pcap_open_offline(host_path.c_str(), errbuf), errbuf);
}

bool PcapReader::OpenBytes(std::string_view bytes) {
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  static char empty = 0;
  memory_ = fmemopen(bytes.empty() ? &empty : const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (memory_ == nullptr) {
    error_ = "fmemopen";
    return false;
  }
  pcap_t* p = pcap_fopen_offline(memory_, errbuf);
  if (p == nullptr) {
    std::fclose(memory_);
    memory_ = nullptr;
  }
  return Opened(p, errbuf);
}

void PcapReader::ReadAll(FrameSink& sink, const std::function<void(int64_t)>& progress) {
  if (pcap_ == nullptr || !Ax25()) return;
  std::FILE* file = pcap_file(pcap_);
  int64_t position = 0;
  for (;;) {
    struct pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int r = pcap_next_ex(pcap_, &header, &data);
    if (r == PCAP_ERROR_BREAK) break;  // the end of the file
    if (r != 1) {
      // A record cut off by the end of the file, or a damaged one: the rest
      // cannot be found.
      error_ = pcap_geterr(pcap_);
      counts_.cut_off = true;
      ++counts_.malformed;
      break;
    }
    ++counts_.records;
    std::string_view bytes(reinterpret_cast<const char*>(data), header->caplen);
    bool take = header->caplen == header->len;
    if (take && counts_.link_type == kLinkTypeAx25Kiss) {
      if (bytes.empty() || (static_cast<uint8_t>(bytes[0]) & 0x0F) != 0) {
        take = false;
        if (!bytes.empty()) {
          ++counts_.not_data;
        } else {
          ++counts_.malformed;
        }
      } else {
        bytes.remove_prefix(1);
      }
    } else if (!take) {
      ++counts_.malformed;  // cut to the snapshot length
    }
    if (take) {
      if (DecodeAx25(bytes, modes_, frame_) == Ax25Fault::kNone) {
        ++counts_.frames;
        sink.Frame(frame_);
      } else {
        ++counts_.malformed;
      }
    }
    if (progress) {
      // Where the file stands costs a system call: asked now and then.
      if (file != nullptr && counts_.records % 1024 == 1) position = std::ftell(file);
      progress(position);
    }
  }
}

PcapCounts ReadPcapBytes(std::string_view bytes, FrameSink& sink) {
  PcapReader reader;
  if (!reader.OpenBytes(bytes)) return PcapCounts();
  reader.ReadAll(sink);
  return reader.counts();
}

}  // namespace velk
