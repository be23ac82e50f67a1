// Fuzzes velk M: the input is a monitor capture (or two) of any of the
// kinds M tells by their first bytes (a terminal's monitor text, Linux
// monitor tools' text, direwolf's printout, an AX.25 pcap or pcapng file),
// split into QSO files on a fresh installation.  After a run that ended
// normally every QSO file must be whole (header, text, trailer with its
// count of missing frames), named <base>.<n> in QSOPATH, as many as the
// tally says, each capture deleted exactly when DELETE-M allows it, the
// heap's books balanced, and nothing written outside the installation's
// directories.  A fatal end (200 QSOs, the heap short) is a proper outcome
// that keeps the capture; a run-time error on the healthy sandbox, an
// exception or a sanitizer report is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_world.h"
#include "tests/monitor_run.h"
#include "monitor/monitor_split.h"
#include "monitor/qso_file.h"
#include "ui/ui_kit.h"

namespace {

using velk::fuzz::Capture;
using velk::fuzz::Installation;
using velk::fuzz::Sandbox;

// Input layout: [flags] capture bytes.
constexpr uint8_t kDelete = 0x01;       // DELETE-M on
constexpr uint8_t kExclude = 0x02;      // MONITORMYCALLEXCLUDE on
constexpr uint8_t kTwoCaptures = 0x04;  // the bytes cut in the middle into two captures
// The high nibble, when not 0, gives a small heap.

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes = velk::fuzz::Bytes(data + 1, size - 1);
  const std::vector<Capture> captures = velk::fuzz::Captures(bytes, (flags & kTwoCaptures) != 0, "A.MON", "B.MON");

  const int64_t heap_bytes = (flags >> 4) == 0 ? int64_t{1} << 30 : 8000 + int64_t{flags >> 4} * 6000;
  Installation inst({}, false, heap_bytes);
  velk::fuzz::WriteCaptures(inst.box, captures);
  if (!inst.ReadConfiguration()) return 0;
  inst.config.settings.DeleteM = (flags & kDelete) != 0;
  inst.config.settings.ExcludeMyCall = (flags & kExclude) != 0;
  const int64_t free_before = inst.heap.FreeBytes();

  velk::BatchTally tally;
  const velk::MonitorContext ctx{inst.ui, inst.fs, velk::testing_monitor::FixedTime};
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
  FUZZ_CHECK(tally.inputs_read == static_cast<int>(captures.size()));
  FUZZ_CHECK(tally.made == static_cast<int>(qso_files.size()));
  FUZZ_CHECK(tally.made <= velk::kMaxQsos * static_cast<int>(captures.size()));
  for (const auto& [name, text] : qso_files) {
    if (!WholeQsoFile(text)) std::fprintf(stderr, "QSO file %s is not whole\n", name.c_str());
    FUZZ_CHECK(WholeQsoFile(text));
  }

  velk::fuzz::CheckInputsDeleted(box, captures, tally, (flags & kDelete) != 0);
  return 0;
}
