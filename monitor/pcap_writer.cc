// The live run's pcap recording through libpcap.
#include "monitor/pcap_writer.h"

#include <fcntl.h>
#include <pcap/pcap.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "monitor/pcap_reader.h"
#include "platform/files.h"

namespace velk {

namespace {

constexpr int kSnapLength = 65535;

}  // namespace

PcapWriter::~PcapWriter() {
  // Without Finish the temporary file stays with what was recorded.
  if (dumper_ != nullptr) pcap_dump_close(dumper_);
  if (pcap_ != nullptr) pcap_close(pcap_);
}

bool PcapWriter::Create(const std::string& host_path) {
  path_ = host_path;
  const size_t slash = host_path.rfind('/');
  const std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  if (name.empty()) {
    error_ = host_path + ": kein Dateiname";
    return false;
  }
  temp_path_ = HostDirectoryOf(host_path) + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(temp_path_.data(), O_CLOEXEC);
  if (fd < 0) {
    error_ = temp_path_ + ": " + std::strerror(errno);
    temp_path_.clear();
    return false;
  }
  ::fchmod(fd, 0644);
  std::FILE* f = ::fdopen(fd, "wb");
  pcap_ = pcap_open_dead(kLinkTypeAx25Kiss, kSnapLength);
  if (f == nullptr || pcap_ == nullptr) {
    if (f != nullptr) std::fclose(f); else ::close(fd);
    ::unlink(temp_path_.c_str());
    error_ = host_path + ": pcap";
    return false;
  }
  dumper_ = pcap_dump_fopen(pcap_, f);
  if (dumper_ == nullptr) {
    error_ = pcap_geterr(pcap_);
    std::fclose(f);
    ::unlink(temp_path_.c_str());
    return false;
  }
  return pcap_dump_flush(dumper_) == 0;
}

bool PcapWriter::Write(std::string_view kiss_frame, int64_t time_us) {
  if (dumper_ == nullptr) return false;
  struct pcap_pkthdr header {};
  header.ts.tv_sec = static_cast<time_t>(time_us / 1000000);
  header.ts.tv_usec = static_cast<suseconds_t>(time_us % 1000000);
  header.caplen = header.len = static_cast<bpf_u_int32>(kiss_frame.size());
  pcap_dump(reinterpret_cast<u_char*>(dumper_), &header, reinterpret_cast<const u_char*>(kiss_frame.data()));
  ++records_;
  return pcap_dump_flush(dumper_) == 0;
}

bool PcapWriter::Finish() {
  if (dumper_ == nullptr) return false;
  std::FILE* f = pcap_dump_file(dumper_);
  bool ok = pcap_dump_flush(dumper_) == 0 && ::fsync(fileno(f)) == 0;
  pcap_dump_close(dumper_);
  dumper_ = nullptr;
  if (!ok || ::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  // The recording has its name; a directory that cannot be synced does
  // not take that back.
  SyncDirectory(HostDirectoryOf(path_));
  return true;
}

}  // namespace velk
