// Fuzzes the board store's readers: any bytes as VELK.RUB, and any bytes
// as a board's index file <board>.Dir (or as a message file of a board
// without index, which is then rebuilt from its directory through header
// recognition), on a fresh installation with three boards.  Each store file
// read must give what the byte format says (the list's marks those of the
// last record naming each board, the table the records the pure decoder
// finds, within the table's limit), and writing back must keep every record
// and mark: the index as the table (marks changed) followed by records for
// the message files it lacks, VELK.RUB as the list, and a fresh store
// reading both again gets the same.  The heap's books must balance, and
// nothing may be written outside the installation's directories.
#include <fcntl.h>
#include <sys/stat.h>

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
#include "fuzz/fuzz_world.h"
#include "platform/files.h"

namespace {

using velk::fuzz::Installation;
using velk::fuzz::Sandbox;

// Input layout: [flags][VELK.RUB length, 2 bytes LE] VELK.RUB bytes, the
// rest the index of ALLE (or SAT's one message file).
constexpr uint8_t kToggleBoard = 0x01;    // the list's first board changes its mark before saving
constexpr uint8_t kToggleRecords = 0x02;  // the first and last records change theirs before writing
constexpr uint8_t kAsMessage = 0x04;      // the rest is SAT.001, SAT has no index
constexpr uint8_t kLoadByIndex = 0x08;    // LoadBoardIndex instead of LoadIndex
// The high nibble, when not 0, gives a small heap.

const char* const kAlle[] = {
    "QQ2XYZ > ALLE 12.03.94 18:22 2 Zeilen\r\nTitel: erste\r\neins\r\n",
    "QQ3DEF > ALLE 13.03.94 08:00 1 Zeilen\r\nTitel: zweite\r\n",
    "nichts, was ein Kopf w\x84re\r\n",
};

// The boards as the store must list them: directories with board names.
const std::vector<std::string> kBoards = {"ALLE", "SAT", "TECHNIK"};

void Prepare(const Sandbox& box, std::string_view rub, std::string_view rest, bool as_message) {
  const std::string mail = velk::fuzz::kMailDir, index = velk::fuzz::kIndexDir;
  for (int i = 0; i < 3; ++i) box.File(mail + "/ALLE/ALLE.00" + std::to_string(i + 1), kAlle[i]);
  box.File(mail + "/ALLE/NOTIZ.TXT", "keine Nachricht\r\n");
  box.File(mail + "/ALLE/.velk-new-1-1", "Rest eines Laufs, der nicht mehr ist");
  // Left a while ago: a temp file just made is its maker's, locked or not.
  const struct timespec long_ago[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  utimensat(AT_FDCWD, box.At(mail + "/ALLE/.velk-new-1-1").c_str(), long_ago, 0);
  box.File(mail + "/TECHNIK/TECHNIK.001",
           "From: QQ3DEF\r\nTo: TECHNIK@QQ0GW\r\nSubject: Antenne\r\nDate: 05/12/94\r\n\r\nfertig\r\n");
  box.File(mail + "/NOBOARD.X/NOBOARD.001", "keine Rubrik: ein Punkt im Namen\r\n");
  box.File(mail + "/ZU_LANGER_NAME/X.001", "keine Rubrik: zu lang\r\n");
  box.Dir(mail + "/sat");
  box.File(index + "/VELK.RUB", rub);
  if (as_message) {
    box.File(mail + "/sat/SAT.001", rest);
  } else {
    box.File(index + "/ALLE.Dir", rest);
  }
}

// The marks VELK.RUB gives the boards: the last of its first 200 records
// that names each; 0 for a board it does not name.
std::map<std::string, uint8_t> MarksOf(std::string_view rub) {
  std::map<std::string, uint8_t> marks;
  for (const std::string& b : kBoards) marks[b] = 0;
  const size_t bytes = std::min(rub.size(), static_cast<size_t>(velk::kMaxBoards) * velk::kBoardRecordSize);
  for (const velk::BoardEntry& e : velk::DecodeBoardFile(rub.substr(0, bytes))) {
    if (marks.count(e.name.str()) != 0) marks[e.name.str()] = e.mark;
  }
  return marks;
}

void CheckList(const velk::BoardList& list, const std::map<std::string, uint8_t>& marks) {
  FUZZ_CHECK(list.count() == static_cast<int>(kBoards.size()));
  for (int i = 1; i <= list.count(); ++i) {
    FUZZ_CHECK(list.at(i).name.str() == kBoards[static_cast<size_t>(i - 1)]);
    FUZZ_CHECK(list.at(i).mark == marks.at(kBoards[static_cast<size_t>(i - 1)]));
  }
}

// The table's counts are those of its records.
void CheckTable(const velk::IndexTable& t) {
  FUZZ_CHECK(t.count == static_cast<int>(t.records.size()));
  FUZZ_CHECK(t.count <= velk::kMaxIndexRecords);
  uint32_t total = 0;
  int marked = 0;
  for (const velk::IndexRecord& r : t.records) {
    total += static_cast<uint32_t>(r.size);
    marked += r.mark == 1;
    FUZZ_CHECK(r.mark <= 1);
    FUZZ_CHECK(r.call.size() <= velk::kIndexCallCapacity && r.subject.size() <= velk::kIndexSubjectCapacity &&
               r.date.size() <= velk::kIndexDateCapacity && r.file_name.size() <= velk::kIndexFileNameCapacity);
  }
  FUZZ_CHECK(t.total_size == static_cast<int32_t>(total));
  FUZZ_CHECK(t.marked_count == marked);
}

// <board>.NNN in any case of the board's name.
bool IsMessageFileOf(const std::string& name, const std::string& board) {
  if (name.size() != board.size() + 4 || name[board.size()] != '.') return false;
  if (!velk::NamesEqualNoCase(std::string_view(name).substr(0, board.size()), board)) return false;
  const std::string n = name.substr(board.size() + 1);
  return std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) && n != "000";
}

bool NamedBy(const std::vector<velk::IndexRecord>& records, size_t first, size_t last, const std::string& file) {
  for (size_t i = first; i < last; ++i) {
    if (velk::NamesEqualNoCase(records[i].file_name.view(), file)) return true;
  }
  return false;
}

void LoadBoard(velk::BoardStore& store, const std::string& board, bool by_index) {
  const int i = store.FindBoard(board);
  FUZZ_CHECK(i != 0);
  if (by_index) {
    FUZZ_CHECK(store.LoadBoardIndex(i));  // the board has files or an index
  } else {
    store.list().current = i;
    store.LoadIndex(store.IndexFilePath().view());
  }
}

// The whole round: read, change, write back, read again with a fresh store.
void Round(Installation& inst, std::string_view rub, std::string_view rest, uint8_t flags) {
  const bool as_message = (flags & kAsMessage) != 0;
  const std::string board = as_message ? "SAT" : "ALLE";
  const std::string board_dir = std::string(velk::fuzz::kMailDir) + (as_message ? "/sat" : "/ALLE");
  const std::string index_rel = std::string(velk::fuzz::kIndexDir) + "/" + board + ".Dir";
  const Sandbox& box = inst.box;
  std::vector<velk::IndexRecord> written_table;
  velk::BoardList saved;
  {
    velk::BoardStore store(inst.fs, inst.config.settings, inst.config.definitions,
                           inst.config.months, inst.scanner, inst.ui.heap, inst.ui.reporter);
    store.LoadBoardList();
    store.SortBoardList();
    CheckList(store.list(), MarksOf(rub));

    LoadBoard(store, board, (flags & kLoadByIndex) != 0);
    velk::IndexTable& table = store.index();
    CheckTable(table);
    if (as_message) {
      // Rebuilt from the directory: the one message file, recognised or not.
      FUZZ_CHECK(table.count == 1 && table.records[0].file_name == "SAT.001");
      const velk::IndexRecord& r = table.records[0];
      FUZZ_CHECK(r.mark == 0);
      FUZZ_CHECK(r.size == static_cast<int32_t>(rest.size()) ||
                 (r.size == 0 && r.file_time == 0 && r.call.empty() && r.subject.empty() && r.date.empty()));
    } else {
      const std::vector<velk::IndexRecord> want = velk::DecodeIndexFile(rest, velk::kMaxIndexRecords);
      FUZZ_CHECK(table.records.Decoded() == want);
      FUZZ_CHECK(table.not_loaded == static_cast<int>(rest.size() / velk::kIndexRecordSize - want.size()));
    }

    if ((flags & kToggleRecords) != 0 && table.count > 0) {
      for (size_t i : {size_t{0}, table.records.size() - 1}) {
        const uint8_t mark = table.records.mark(i) == 1 ? 0 : 1;
        table.marked_count += mark == 1 ? 1 : -1;
        table.records.SetMark(i, mark);
        if (table.records.size() == 1) break;
      }
    }
    written_table = table.records.Decoded();
    store.WriteIndex(store.IndexFilePath().view());

    if (written_table.empty()) {
      // Nothing held: the file stays as it was.
      FUZZ_CHECK(as_message ? !box.Exists(index_rel) : box.Read(index_rel) == rest);
    } else {
      const std::string bytes = box.Read(index_rel);
      FUZZ_CHECK(bytes.size() % velk::kIndexRecordSize == 0);
      const std::vector<velk::IndexRecord> records = velk::DecodeIndexFile(bytes, bytes.size());
      FUZZ_CHECK(records.size() >= written_table.size());
      FUZZ_CHECK(std::equal(written_table.begin(), written_table.end(), records.begin()));
      // After the table: records of message files the table lacked (taken
      // in when the board was first locked), nothing else.
      for (size_t i = written_table.size(); i < records.size(); ++i) {
        const std::string name = records[i].file_name.str();
        FUZZ_CHECK(IsMessageFileOf(name, board));
        FUZZ_CHECK(!NamedBy(records, 0, written_table.size(), name));
        FUZZ_CHECK(box.Exists(board_dir + "/" + velk::HostNameFromCp437(name)));
      }
      // Every message file has its record now, and the dead run's temp file
      // went when the board was locked.
      for (const auto& [host, text] : box.FilesIn(board_dir)) {
        const std::string name = velk::Cp437NameFromHost(host);
        if (IsMessageFileOf(name, board)) FUZZ_CHECK(NamedBy(records, 0, records.size(), name));
      }
      FUZZ_CHECK(!box.Exists(board_dir + "/.velk-new-1-1"));
    }

    if ((flags & kToggleBoard) != 0) store.list().at(1).mark = store.list().at(1).mark == 1 ? 0 : 1;
    store.SaveBoardList();
    saved = store.list();
    FUZZ_CHECK(box.Read(std::string(velk::fuzz::kIndexDir) + "/VELK.RUB") == velk::EncodeBoardFile(saved));
  }

  // A fresh store reads what was written.
  velk::BoardStore again(inst.fs, inst.config.settings, inst.config.definitions,
                         inst.config.months, inst.scanner, inst.ui.heap, inst.ui.reporter);
  again.LoadBoardList();
  again.SortBoardList();
  std::map<std::string, uint8_t> marks;
  for (const velk::BoardEntry& e : saved.entries) marks[e.name.str()] = e.mark;
  CheckList(again.list(), marks);
  LoadBoard(again, board, false);
  CheckTable(again.index());
  if (!written_table.empty()) {
    const std::string bytes = box.Read(index_rel);
    FUZZ_CHECK(again.index().records.Decoded() == velk::DecodeIndexFile(bytes, velk::kMaxIndexRecords));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes = velk::fuzz::Bytes(data + 3, size - 3);
  const size_t rub_size = std::min<size_t>(data[1] | size_t{data[2]} << 8, bytes.size());
  const std::string_view rub = bytes.substr(0, rub_size);
  const std::string_view rest = bytes.substr(rub_size);

  const int64_t heap_bytes = (flags >> 4) == 0 ? int64_t{1} << 30 : 4000 + int64_t{flags >> 4} * 4000;
  Installation inst({}, false, heap_bytes);
  Prepare(inst.box, rub, rest, (flags & kAsMessage) != 0);
  if (!inst.ReadConfiguration()) return 0;
  const int64_t free_before = inst.heap.FreeBytes();
  const velk::fuzz::RunEnd end = velk::fuzz::Run([&] { Round(inst, rub, rest, flags); });
  velk::fuzz::CheckNothingOutside(inst.box);
  if (end.ended) {
    // Only the heap may be short; a sound disk gives no run-time error.
    FUZZ_CHECK(end.kind == velk::EndKind::kFatal && (flags >> 4) != 0);
    return 0;
  }
  FUZZ_CHECK(inst.heap.FreeBytes() == free_before);
  return 0;
}
