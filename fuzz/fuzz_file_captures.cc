// Fuzzes capture extraction as velk X and XC run it: the input is a
// session capture (or two), filed by the filing commands on a fresh
// installation with the fixed VELK.CFG (four mailbox layouts, prompts of
// both modes).  Afterwards the boards must be what the mails made: board
// directories with safe names holding message files <BOARD>.NNN only, an
// index per board with one record for each of its files (name and size),
// VELK.RUB naming every board, as many characters filed as the message
// files hold without their CR LF, each capture deleted exactly when
// DELETE-X allows it, the heap's books balanced, and nothing written
// outside the installation's directories.  A fatal end (a table limit, a
// board name that makes no directory, the heap short) is a proper outcome;
// a run-time error on the healthy sandbox, an exception or a sanitizer
// report is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boards/board_list.h"
#include "boards/board_store.h"
#include "boards/index_record.h"
#include "filing/filing.h"
#include "fuzz/fuzz_world.h"
#include "platform/files.h"

namespace {

using velk::fuzz::Capture;
using velk::fuzz::Installation;
using velk::fuzz::RunEnd;
using velk::fuzz::Sandbox;

// Input layout: [flags] capture bytes.
constexpr uint8_t kWithCall = 0x01;     // XC instead of X
constexpr uint8_t kDelete = 0x02;       // DELETE-X on
constexpr uint8_t kTwoCaptures = 0x04;  // the bytes cut in the middle into two captures
constexpr uint8_t kTwice = 0x08;        // a second run files the same captures again
// The high nibble, when not 0, gives a small heap.

// The board directories and their message files, by name (CP437, as the
// store names them; on disk they are UTF-8).
using Boards = std::map<std::string, std::map<std::string, std::string>>;

Boards ReadBoards(const Sandbox& box) {
  Boards boards;
  for (const auto& [rel, kind] : box.Walk()) {
    if (!rel.starts_with(std::string(velk::fuzz::kMailDir) + "/")) continue;
    const std::string below = rel.substr(std::string_view(velk::fuzz::kMailDir).size() + 1);
    const size_t slash = below.find('/');
    if (slash == std::string::npos) {
      FUZZ_CHECK(kind == velk::fuzz::Kind::kDirectory);  // GENPATH holds boards only
      boards[velk::Cp437NameFromHost(below)];
    } else {
      FUZZ_CHECK(below.find('/', slash + 1) == std::string::npos);  // no directory in a board
      boards[velk::Cp437NameFromHost(below.substr(0, slash))]
            [velk::Cp437NameFromHost(below.substr(slash + 1))] = box.Read(rel);
    }
  }
  return boards;
}

// A message file's name: the board's name, ".", three digits 001..999.
bool MessageFileName(const std::string& board, const std::string& name) {
  if (name.size() != board.size() + 4 || !name.starts_with(board) || name[board.size()] != '.') return false;
  const std::string number = name.substr(board.size() + 1);
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         number != "000";
}

// What the index directory may hold besides the boards' indexes and
// VELK.RUB: lock files.
bool LockFileName(std::string_view name) { return name.size() > 4 && name.ends_with(".Lck"); }

// The store after a run that ended normally: every board sound, every
// message file indexed once.  Gives the characters the message files hold
// without their line ends.
int64_t CheckStore(const Sandbox& box, const Boards& boards) {
  int64_t characters = 0;
  for (const auto& [board, files] : boards) {
    FUZZ_CHECK(!board.empty() && board.size() <= velk::kBoardNameCapacity);
    FUZZ_CHECK(velk::SafeBoardName(board).view() == board);
    FUZZ_CHECK(!files.empty());  // a board is made for a mail
    for (const auto& [name, bytes] : files) {
      FUZZ_CHECK(MessageFileName(board, name));
      // Lines, each ended by CR LF: no other CR or LF, and at least the
      // header line.
      const auto lfs = std::count(bytes.begin(), bytes.end(), '\n');
      FUZZ_CHECK(lfs == std::count(bytes.begin(), bytes.end(), '\r'));
      FUZZ_CHECK(bytes.size() >= 2 && bytes.ends_with("\r\n"));
      size_t pairs = 0;
      for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++pairs;
      FUZZ_CHECK(static_cast<int64_t>(pairs) == lfs);
      characters += static_cast<int64_t>(bytes.size()) - 2 * lfs;
    }
  }

  std::map<std::string, std::string> index_files;
  for (auto& [name, bytes] : box.FilesIn(velk::fuzz::kIndexDir)) index_files[velk::Cp437NameFromHost(name)] = bytes;
  for (const auto& [name, bytes] : index_files) {
    if (name == "VELK.RUB" || LockFileName(name)) continue;
    FUZZ_CHECK(name.ends_with(".Dir"));
    FUZZ_CHECK(boards.count(name.substr(0, name.size() - 4)) == 1);  // no index without its board
  }
  for (const auto& [board, files] : boards) {
    auto it = index_files.find(board + ".Dir");
    FUZZ_CHECK(it != index_files.end());
    FUZZ_CHECK(it->second.size() % velk::kIndexRecordSize == 0);
    const std::vector<velk::IndexRecord> records = velk::DecodeIndexFile(it->second, 100000);
    FUZZ_CHECK(records.size() == files.size());
    std::set<std::string> named;
    for (const velk::IndexRecord& r : records) {
      auto file = files.find(r.file_name.str());
      FUZZ_CHECK(file != files.end());
      FUZZ_CHECK(named.insert(r.file_name.str()).second);  // one record a file
      FUZZ_CHECK(r.mark == 1);
      // The record is the stored file's: its size, or, when no definition
      // recognises the stored lines (a mail cut off before a line its
      // header needed, which the capture's window still showed), empty.
      const bool unrecognised = r.size == 0 && r.file_time == 0 && r.call.empty() && r.subject.empty() && r.date.empty();
      FUZZ_CHECK(unrecognised || r.size == static_cast<int32_t>(file->second.size()));
    }
  }

  // VELK.RUB: every board once, sorted, all marked (each got new mail).
  auto rub = index_files.find("VELK.RUB");
  FUZZ_CHECK(boards.empty() == (rub == index_files.end()));
  if (rub != index_files.end()) {
    FUZZ_CHECK(rub->second.size() == boards.size() * velk::kBoardRecordSize);
    auto board = boards.begin();
    for (size_t at = 0; at < rub->second.size(); at += velk::kBoardRecordSize, ++board) {
      const std::string_view rec = std::string_view(rub->second).substr(at, velk::kBoardRecordSize);
      const size_t n = static_cast<uint8_t>(rec[velk::kBoardNameOffset]);
      FUZZ_CHECK(n <= velk::kBoardNameCapacity);
      FUZZ_CHECK(rec.substr(1, n) == board->first);
      FUZZ_CHECK(rec[velk::kBoardMarkOffset] == 1);
    }
  }
  return characters;
}

size_t FileCount(const Boards& boards) {
  size_t n = 0;
  for (const auto& [board, files] : boards) n += files.size();
  return n;
}

// One X or XC run with fresh modules over the captures (written anew).
struct RunResult {
  RunEnd end;
  velk::BatchTally tally;
  int64_t heap_lost = 0;  // heap bytes the modules did not give back
};

// Plenty of heap, or (high nibble k not 0) 6,000 + k * 1,500 bytes: from
// too little for the definitions to just enough for a few boards.
int64_t HeapFor(uint8_t flags) { return (flags >> 4) == 0 ? int64_t{1} << 30 : 6000 + int64_t{flags >> 4} * 1500; }

RunResult FileOnce(const std::vector<Capture>& captures, uint8_t flags, bool keep_files) {
  Installation inst({}, false, HeapFor(flags), keep_files);
  RunResult result;
  velk::fuzz::WriteCaptures(inst.box, captures);
  if (!inst.ReadConfiguration()) {
    result.end = {true, velk::EndKind::kFatal, 0, "definitions"};  // the heap too small for them
    return result;
  }
  inst.config.settings.DeleteX = (flags & kDelete) != 0;
  const int64_t free_before = inst.heap.FreeBytes();
  {
    velk::BoardStore store(inst.fs, inst.config.settings, inst.config.definitions, inst.config.months,
                           inst.scanner, inst.ui.heap, inst.ui.reporter);
    velk::Filing filing(store, inst.fs, inst.config.settings, inst.config.definitions, inst.scanner, inst.ui);
    filing.Start();
    const velk::PString pattern = velk::PString(velk::fuzz::kCapturePath) + "*.TXT";
    result.end = velk::fuzz::Run([&] {
      if ((flags & kWithCall) != 0) {
        filing.FileCapturesWithCall(pattern);
      } else {
        filing.FileCaptures(pattern);
      }
    });
    result.tally = filing.tally();
  }
  if (!result.end.ended) result.heap_lost = free_before - inst.heap.FreeBytes();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes = velk::fuzz::Bytes(data + 1, size - 1);
  const bool with_call = (flags & kWithCall) != 0;
  const bool deleting = (flags & kDelete) != 0;
  const std::vector<Capture> captures = velk::fuzz::Captures(bytes, (flags & kTwoCaptures) != 0,
                                                             with_call ? "QQ3DEF.TXT" : "S1.TXT",
                                                             with_call ? "QQ4GH.TXT" : "S2.TXT");

  const Sandbox& box = Sandbox::Get();
  const RunResult first = FileOnce(captures, flags, false);
  velk::fuzz::CheckNothingOutside(box);
  if (first.end.ended) {
    // Only the program's own ends, and no run-time error on a sound disk.
    FUZZ_CHECK(first.end.kind == velk::EndKind::kFatal);
    return 0;
  }
  FUZZ_CHECK(first.heap_lost == 0);
  const Boards boards = ReadBoards(box);
  const int64_t characters = CheckStore(box, boards);
  FUZZ_CHECK(characters == first.tally.characters);
  FUZZ_CHECK(static_cast<int>(FileCount(boards)) == first.tally.made);
  std::set<std::string> board_names;
  for (const auto& [board, files] : boards) board_names.insert(board);
  FUZZ_CHECK(first.tally.boards == board_names);
  velk::fuzz::CheckInputsDeleted(box, captures, first.tally, deleting);

  if ((flags & kTwice) != 0) {
    // The same captures filed again into those boards: every mail once more,
    // under the next free numbers, no file of the first run touched.
    const RunResult second = FileOnce(captures, flags, true);
    velk::fuzz::CheckNothingOutside(box);
    if (second.end.ended) {
      FUZZ_CHECK(second.end.kind == velk::EndKind::kFatal);
      return 0;
    }
    FUZZ_CHECK(second.heap_lost == 0);
    const Boards again = ReadBoards(box);
    FUZZ_CHECK(CheckStore(box, again) == 2 * characters);
    FUZZ_CHECK(second.tally.made == first.tally.made);
    FUZZ_CHECK(FileCount(again) == 2 * FileCount(boards));
    for (const auto& [board, files] : boards) {
      for (const auto& [name, text] : files) FUZZ_CHECK(again.at(board).at(name) == text);
    }
    velk::fuzz::CheckInputsDeleted(box, captures, second.tally, deleting);
  }
  return 0;
}
