// Fuzzes the message list: any bytes as the index file of a board that
// holds three message files (or no index, so it is rebuilt), and the keys
// the user presses: cursor, marks, sideways shifts, the lister, the action
// menu, delete, copy and move with typed board names, keyword search,
// umlaut conversion, code extraction, the editor and the print program
// (never started: a stand-in runner appends a line for the editor), the
// terminal resized.  Records come from the index as they stand, so their
// file names may be anything.
//
// After the list is left: nothing written, changed or removed outside the
// installation's directories (the canaries stay), no external program
// handed a file outside them, the index written back in whole records that
// name every message file of the board, message files changed only by the
// keys that change them, the heap's books balanced and every window
// closed.  A fatal end is a proper outcome, and so is the run-time error
// for a record whose message file is missing or unnamed (the lister and
// the actions need the file); anything else that ends the run is a
// finding.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "boards/board_store.h"
#include "boards/index_record.h"
#include "browser/message_list.h"
#include "fuzz/fuzz_world.h"
#include "terminal/keys.h"

namespace {

using velk::fuzz::Installation;
using velk::fuzz::Sandbox;
namespace key = velk::key;

// Input layout: [key count][flags] keys, the rest the index of ALLE.
constexpr uint8_t kNoIndex = 0x01;  // ALLE has no index: the list rebuilds it
// The high nibble, when not 0, gives a small heap.

const std::vector<int> kListKeys = {
    key::kDown, key::kUp, key::kPgDn, key::kPgUp, key::kHome, key::kEnd, key::kRight, key::kLeft,
    key::kF1,   ' ',      key::kEnter, 'L',       key::kTab,  'P',       'D',         'E',
    'K',        'C',      'M',        'F',        'A',        'U',       'S',         'B',
    'V',        'J',      'N',        'I',        '7',        'T',       'E',         'C',
    'H',        '.',      '\\',       ':',        key::kEsc,  key::kEsc, key::kEnter, key::kBackspace,
    key::kDown, key::kDown, velk::fuzz::kResizeSmall, velk::fuzz::kResizeLarge, velk::fuzz::kResizeTiny,
};
// Keys after which a message file may have changed or gone.
constexpr std::string_view kChangingKeys = "DEKMC\t";

const std::map<std::string, std::string> kMessages = {
    {"ALLE.001", "QQ2XYZ > ALLE 12.03.94 18:22 3 Zeilen\r\nTitel: Treffen\r\nGr\x81\xe1" "e an alle\r\n"},
    {"ALLE.002",
     "From: QQ3DEF\r\nTo: ALLE@QQ0GW\r\nSubject: Bild\r\nDate: 05/12/94\r\n\r\nbegin 644 bild.gif\r\n"
     "M1234567890123456789012345678901234567890123456789012345678901\r\nend\r\n"
     " go_7+. 001 of 002 TEST.ZIP 0001024 1A2D (7PLUS v2.1)\r\nzeile\r\n stop_7+. (TEST.P01/02)\r\n"},
    {"ALLE.003", "ohne Kopf, \x84\x94\x81 und {|}\r\n"},
};

// Whether host_path names something below the sandbox's installation.
bool InsideInstallation(const Sandbox& box, const std::string& host_path) {
  return host_path.starts_with(box.At("VELK/"));
}

bool HasChangingKey(const std::vector<int>& keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [](int k) { return k > 0 && k < 256 && kChangingKeys.find(static_cast<char>(k)) != std::string_view::npos; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string_view rest = velk::fuzz::Bytes(data + 2, size - 2);
  const std::vector<int> keys = velk::fuzz::TakeKeys(rest, data[0], kListKeys);
  const std::string_view index = rest;
  const uint8_t flags = data[1];

  const int64_t heap_bytes = (flags >> 4) == 0 ? int64_t{1} << 30 : 30000 + int64_t{flags >> 4} * 4000;
  Installation inst(keys, true, heap_bytes);
  const Sandbox& box = inst.box;
  const std::string alle = std::string(velk::fuzz::kMailDir) + "/ALLE";
  for (const auto& [name, text] : kMessages) box.File(alle + "/" + name, text);
  box.File(std::string(velk::fuzz::kMailDir) + "/TECHNIK/TECHNIK.001", "Board: TECHNIK\r\n");
  const std::string index_rel = std::string(velk::fuzz::kIndexDir) + "/ALLE.Dir";
  if ((flags & kNoIndex) == 0) box.File(index_rel, index);
  if (!inst.ReadConfiguration()) return 0;
  inst.config.settings.Quit = false;  // a terminal: boxes wait for a key

  const int64_t free_before = inst.heap.FreeBytes();
  const size_t depth_before = inst.ui.windows.Depth();
  bool outside_program = false;
  const velk::fuzz::RunEnd end = velk::fuzz::Run([&] {
    velk::BoardStore store(inst.fs, inst.config.settings, inst.config.definitions, inst.config.months,
                           inst.scanner, inst.ui.heap, inst.ui.reporter);
    store.LoadBoardList();
    store.SortBoardList();
    store.list().current = store.FindBoard("ALLE");
    FUZZ_CHECK(store.list().current != 0);
    velk::MessageList list(inst.ui, inst.fs, store, inst.config.definitions, inst.scanner);
    list.SetProgramRunner([&](const std::string& program, const std::vector<std::string>& args) {
      // Every argument that names a file must name one of the installation's.
      for (const std::string& a : args) {
        struct stat st {};
        if (::lstat(a.c_str(), &st) == 0 && !InsideInstallation(box, a)) outside_program = true;
      }
      if (program == "velk-edit" && !args.empty() && InsideInstallation(box, args[0])) {
        std::ofstream(args[0], std::ios::binary | std::ios::app) << "bearbeitet\r\n";
      }
      return 0;
    });
    list.RunMessageList();
    store.SaveBoardList();
  });
  velk::fuzz::CheckNothingOutside(box);
  FUZZ_CHECK(!outside_program);
  if (end.ended) {
    // A fatal message, or the lister or an action on a record whose file
    // is missing (or whose name is empty, so that it names the board's
    // directory).
    if (end.kind == velk::EndKind::kRunTimeError) {
      std::fprintf(stderr, "run-time error %d\n", end.error_number);
      FUZZ_CHECK(end.error_number == velk::dos::kFileNotFound || end.error_number == velk::dos::kPathNotFound ||
                 end.error_number == velk::dos::kAccessDenied);
    }
    return 0;
  }
  FUZZ_CHECK(inst.heap.FreeBytes() == free_before);
  FUZZ_CHECK(inst.ui.windows.Depth() == depth_before);

  const std::map<std::string, std::string> files = box.FilesIn(alle);
  if (!HasChangingKey(keys)) {
    for (const auto& [name, text] : kMessages) FUZZ_CHECK(files.count(name) == 1 && files.at(name) == text);
  }
  // The index: as it was, or whole records naming every message file.
  if (box.Exists(index_rel)) {
    const std::string bytes = box.Read(index_rel);
    if ((flags & kNoIndex) != 0 || bytes != index) {
      FUZZ_CHECK(bytes.size() % velk::kIndexRecordSize == 0);
      const std::vector<velk::IndexRecord> records = velk::DecodeIndexFile(bytes, bytes.size());
      for (const auto& [host, text] : files) {
        const std::string name = velk::Cp437NameFromHost(host);
        if (name.size() != 8 || !name.starts_with("ALLE.")) continue;
        const bool named = std::any_of(records.begin(), records.end(), [&](const velk::IndexRecord& r) {
          return velk::NamesEqualNoCase(r.file_name.view(), name);
        });
        FUZZ_CHECK(named);
      }
    }
  }
  return 0;
}
