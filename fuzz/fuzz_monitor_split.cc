// Fuzzes velk M: the input is a monitor capture (or two) of any of the
// kinds M tells by their first bytes (a terminal's monitor text, Linux
// monitor tools' text, direwolf's printout, an AX.25 pcap or pcapng file),
// split into QSO files on a fresh installation; or it is the KISS stream a
// TNC sends on its TCP port to a live run (velk M KISS:host:port), the
// port served on 127.0.0.1 by a thread of the target, its frames
// recorded with /PCAP when asked.  After a run that ended normally every
// QSO file must be whole (header, text, trailer with its count of missing
// frames), named <base>.<n> in QSOPATH, as many as the tally says, each
// capture deleted exactly when DELETE-M allows it, the recording holding
// every data frame the stream carried, the heap's books balanced, and
// nothing written outside the installation's directories.  A fatal end
// (200 QSOs, the heap short) is a proper outcome that keeps the capture; a
// run-time error on the healthy sandbox, an exception or a sanitizer
// report is a finding.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz/fuzz_world.h"
#include "monitor/kiss_live.h"
#include "monitor/kiss_reader.h"
#include "monitor/monitor_split.h"
#include "monitor/pcap_reader.h"
#include "monitor/qso_file.h"
#include "tests/monitor_run.h"
#include "ui/ui_kit.h"

namespace {

using velk::fuzz::Capture;
using velk::fuzz::Installation;
using velk::fuzz::Sandbox;

// Input layout: [flags] capture bytes.
constexpr uint8_t kDelete = 0x01;       // DELETE-M on (live: /PCAP on)
constexpr uint8_t kExclude = 0x02;      // MONITORMYCALLEXCLUDE on
constexpr uint8_t kTwoCaptures = 0x04;  // the bytes cut in the middle into two captures
constexpr uint8_t kLive = 0x08;         // the bytes come over a KISS port to a live run
// The high nibble, when not 0, gives a small heap; in a live run it is
// MONITORIDLETIME in seconds (0: never idle), the heap plenty.

// A QSO file's name: a base of letters, digits and the like, ".", a number
// from 1 on.
bool QsoFileName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || name[0] == '.') return false;
  const std::string n = name.substr(dot + 1);
  return n[0] != '0' && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A finished QSO file: the header's first line, and the trailer at the end.
bool WholeQsoFile(const std::string& text) {
  const std::string first = "Datei mit " + std::string(velk::kProgramTitle) + " erstellt\r\n";
  if (!text.starts_with(first)) return false;
  const std::string rule = "\r\n" + std::string(80, '=') + "\r\n";
  const size_t at = text.rfind(rule);
  if (at == std::string::npos) return false;
  const std::string count = text.substr(at + rule.size());
  const std::string tail = " fehlende Frames\r\n";
  if (!count.ends_with(tail) || count.size() == tail.size()) return false;
  const std::string digits = count.substr(0, count.size() - tail.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks the QSO files a run left, and that as many as the tally says.
void CheckQsoFiles(const Sandbox& box, const velk::BatchTally& tally) {
  const std::map<std::string, std::string> qso_files = box.FilesIn(velk::fuzz::kQsoDir);
  FUZZ_CHECK(tally.made == static_cast<int>(qso_files.size()));
  for (const auto& [name, text] : qso_files) {
    if (!WholeQsoFile(text)) std::fprintf(stderr, "QSO file %s is not whole\n", name.c_str());
    FUZZ_CHECK(WholeQsoFile(text));
  }
}

// A TNC's KISS port on 127.0.0.1: the first client to connect gets the
// bytes, then the connection is closed, and so is the port (a client that
// tries again is refused).
class OneShotKissPort {
 public:
  explicit OneShotKissPort(std::string bytes) : bytes_(std::move(bytes)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(listener_ >= 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FUZZ_CHECK(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 1) == 0);
    socklen_t n = sizeof a;
    FUZZ_CHECK(::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) == 0);
    port_ = ntohs(a.sin_port);
    server_ = std::thread([this] { Serve(); });
  }
  ~OneShotKissPort() {
    server_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  OneShotKissPort(const OneShotKissPort&) = delete;
  OneShotKissPort& operator=(const OneShotKissPort&) = delete;

  int port() const { return port_; }

 private:
  void Serve() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return;  // nobody came: the run will say so
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener_);
    listener_ = -1;
    if (client < 0) return;
    for (size_t at = 0; at < bytes_.size();) {
      const ssize_t sent = ::send(client, bytes_.data() + at, bytes_.size() - at, MSG_NOSIGNAL);
      if (sent <= 0) break;  // the run ended first
      at += static_cast<size_t>(sent);
    }
    ::close(client);
  }

  std::string bytes_;
  int listener_ = -1;
  int port_ = 0;
  std::thread server_;
};

// Counts what a pcap file holds.
class FrameCounter : public velk::FrameSink {
 public:
  void Frame(const velk::MonitorFrame&) override {}
  void MoreText(std::string_view) override {}
};

// The live run on the bytes as a KISS port serves them.
int SplitLive(const uint8_t flags, std::string_view bytes) {
  Installation inst;
  if (!inst.ReadConfiguration()) return 0;
  inst.config.settings.ExcludeMyCall = (flags & kExclude) != 0;
  inst.config.settings.MonitorIdleTime = flags >> 4;
  const Sandbox& box = inst.box;
  const std::string recording = std::string(velk::fuzz::kCaptureDir) + "/LIVE.PCAP";
  const int64_t free_before = inst.heap.FreeBytes();

  OneShotKissPort port{std::string(bytes)};
  velk::MonitorContext ctx{inst.ui, inst.fs, velk::testing::FixedTime};
  ctx.live.retry_every_ms = 0;  // the port is gone once it has served: end then
  ctx.live.retry_for_ms = 0;
  ctx.live.wait_ms = 20;
  ctx.live.now_ms = [t = int64_t{0}]() mutable { return t += 700; };
  if ((flags & kDelete) != 0) ctx.live.pcap_path = box.At(recording);
  velk::BatchTally tally;
  const velk::fuzz::RunEnd end = velk::fuzz::Run([&] {
    tally = velk::RunKissMonitor(ctx, "KISS:127.0.0.1:" + std::to_string(port.port()));
  });
  velk::fuzz::CheckNothingOutside(box);
  for (const auto& [name, text] : box.FilesIn(velk::fuzz::kQsoDir)) FUZZ_CHECK(QsoFileName(name));
  if (end.ended) {
    FUZZ_CHECK(end.kind == velk::EndKind::kFatal);
    FUZZ_CHECK(end.text.find("Verbindung") == std::string::npos);  // it did connect
    return 0;
  }
  FUZZ_CHECK(inst.heap.FreeBytes() == free_before);
  FUZZ_CHECK(tally.inputs_read == 1);
  CheckQsoFiles(box, tally);
  if ((flags & kDelete) != 0) {
    // Every data frame of the stream, as it came.
    int64_t data_frames = 0;
    velk::KissReader kiss;
    kiss.Feed(bytes, [&data_frames](std::string_view) { ++data_frames; });
    FUZZ_CHECK(box.Exists(recording));
    FrameCounter counter;
    const velk::PcapCounts counts = velk::ReadPcapBytes(box.Read(recording), counter);
    FUZZ_CHECK(counts.link_type == velk::kLinkTypeAx25Kiss && counts.records == data_frames && !counts.cut_off);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes = velk::fuzz::Bytes(data + 1, size - 1);
  if ((flags & kLive) != 0) return SplitLive(flags, bytes);
  const std::vector<Capture> captures = velk::fuzz::Captures(bytes, (flags & kTwoCaptures) != 0, "A.MON", "B.MON");

  const int64_t heap_bytes = (flags >> 4) == 0 ? int64_t{1} << 30 : 8000 + int64_t{flags >> 4} * 6000;
  Installation inst({}, false, heap_bytes);
  velk::fuzz::WriteCaptures(inst.box, captures);
  if (!inst.ReadConfiguration()) return 0;
  inst.config.settings.DeleteM = (flags & kDelete) != 0;
  inst.config.settings.ExcludeMyCall = (flags & kExclude) != 0;
  const int64_t free_before = inst.heap.FreeBytes();

  velk::BatchTally tally;
  const velk::MonitorContext ctx{inst.ui, inst.fs, velk::testing::FixedTime};
  const velk::fuzz::RunEnd end = velk::fuzz::Run([&] {
    tally = velk::SplitMonitorFiles(ctx, velk::PString(velk::fuzz::kCapturePath) + "*.MON");
  });
  const Sandbox& box = inst.box;
  velk::fuzz::CheckNothingOutside(box);
  const std::map<std::string, std::string> qso_files = box.FilesIn(velk::fuzz::kQsoDir);
  for (const auto& [name, text] : qso_files) FUZZ_CHECK(QsoFileName(name));
  if (end.ended) {
    // Only the program's own ends; the capture being split stays.
    FUZZ_CHECK(end.kind == velk::EndKind::kFatal);
    FUZZ_CHECK(box.Exists(std::string(velk::fuzz::kCaptureDir) + "/" + captures.back().name));
    return 0;
  }

  FUZZ_CHECK(inst.heap.FreeBytes() == free_before);
  FUZZ_CHECK(tally.made <= velk::kMaxQsos * static_cast<int>(captures.size()));
  CheckQsoFiles(box, tally);

  velk::fuzz::CheckInputsDeleted(box, captures, tally, (flags & kDelete) != 0);
  return 0;
}
