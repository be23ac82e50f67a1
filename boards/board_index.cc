// The index table of the current board: loading, rebuilding from the
// directory, and writing back merged with what other runs appended.
#include <algorithm>
#include <set>
#include <span>
#include <string>

#include "boards/board_store.h"
#include "boards/board_store_internal.h"
#include "platform/program_end.h"
#include "text/strings.h"

namespace velk {

using namespace store_internal;

namespace {

constexpr std::string_view kNoEntries = "Keine Eintr\x84ge im Verzeichnis / in der Rubrik ";
constexpr std::string_view kNoMemoryForIndex =
    "kann \x9A" "bersichtsDatei nicht lesen - zu wenig Speicherplatz";
constexpr std::string_view kNoMemoryForRebuild = "nicht gen\x81gend Speicherplatz f\x81r Rubrikeintr\x84ge";

constexpr int64_t kIndexReserve = 40000;
constexpr int64_t kIndexRecordBytes = static_cast<int64_t>(kIndexRecordSize);
constexpr size_t kReadChunkRecords = 256;

// An index path taken apart: its directory (with the separator) and name.
struct IndexPathParts {
  std::string_view dir;
  std::string_view file;
};

IndexPathParts SplitIndexPath(std::string_view path) {
  size_t sep = path.size();
  while (sep > 0 && path[sep - 1] != '\\' && path[sep - 1] != '/') --sep;
  return {path.substr(0, sep), path.substr(sep)};
}

// The board an index file belongs to: its name without ".Dir".
PString BoardOfIndexFile(std::string_view file) {
  size_t dot = file.rfind('.');
  return PString(file.substr(0, dot == std::string_view::npos ? file.size() : dot));
}

PString RecordFileName(std::string_view raw) {
  return DecodeIndexRecord(reinterpret_cast<const uint8_t*>(raw.data())).file_name;
}

}  // namespace

namespace store_internal {

int ReadStoredRecords(const RegularFile& f, int64_t max_records, const std::function<bool(const uint8_t*)>& each,
                      int64_t* seen) {
  const int64_t records = std::min(f.Size() / kIndexRecordBytes, max_records);
  std::string chunk(kReadChunkRecords * kIndexRecordSize, '\0');
  int64_t done = 0;
  auto result = [&](int err) {
    if (seen != nullptr) *seen = done;
    return err;
  };
  while (done < records) {
    const int64_t want = std::min<int64_t>(records - done, kReadChunkRecords);
    const int64_t got = f.ReadAt(done * kIndexRecordBytes, chunk.data(), static_cast<size_t>(want * kIndexRecordBytes));
    if (got < 0) return result(static_cast<int>(-got));
    const int64_t whole = got / kIndexRecordBytes;
    for (int64_t i = 0; i < whole; ++i) {
      ++done;
      if (!each(reinterpret_cast<const uint8_t*>(chunk.data()) + i * kIndexRecordBytes)) return result(dos::kOk);
    }
    if (whole < want) break;  // cut short meanwhile
  }
  return result(dos::kOk);
}

}  // namespace store_internal

void BoardStore::ReleaseIndexRecords() {
  index_.records.Release();
  heap_.Give(index_bytes_held_);
  index_bytes_held_ = 0;
}

void BoardStore::CountLastRecord() {
  const size_t last = index_.records.size() - 1;
  index_.count = static_cast<int>(index_.records.size());
  // Sizes from a damaged file may be anything: the sum wraps, as the 32-bit
  // total always has, instead of overflowing.
  index_.total_size = static_cast<int32_t>(static_cast<uint32_t>(index_.total_size) +
                                           static_cast<uint32_t>(index_.records.file_size(last)));
  if (index_.records.mark(last) == 1) ++index_.marked_count;
}

void BoardStore::LoadIndex(std::string_view index_path) {
  index_.scroll_column = 1;
  if (!ReadIndexFile(index_path)) RebuildIndex();
}

bool BoardStore::LoadBoardIndex(int i) {
  list_.current = i;
  index_.scroll_column = 1;
  if (ReadIndexFile(IndexFilePath().view())) return true;
  RebuildRecords();
  return index_.count > 0;
}

bool BoardStore::ReadIndexFile(std::string_view index_path) {
  FilePending();
  taken_.clear();
  ReleaseIndexRecords();
  snapshot_ = IndexSnapshot{};
  index_.not_loaded = 0;
  const IndexPathParts parts = SplitIndexPath(index_path);
  Directory dir;
  RegularFile f;
  int err = OpenConfigured(PString(parts.dir), "INDEXPATH", dir);
  if (err == 0) err = f.Open(dir, dir.Match(parts.file), RegularFile::Mode::kRead);
  // Missing, or not a regular file (named by the rebuild's look at it).
  if (err != 0) return false;
  index_.count = 0;
  index_.total_size = 0;
  index_.marked_count = 0;
  // By the size it has now: records other runs append meanwhile are
  // merged in when the table is written back.
  const int64_t disk_records = f.Size() / kIndexRecordBytes;
  const int64_t to_load = std::min<int64_t>(disk_records, kMaxIndexRecords);
  index_.records.Reserve(static_cast<size_t>(to_load));
  int64_t loaded = 0;
  err = ReadStoredRecords(f, to_load, [this](const uint8_t* record) {
    if (heap_.LargestBlock() - kIndexReserve < 2 * reporter_.ScreenBytes() || !heap_.Take(kIndexRecordBytes)) {
      reporter_.FatalMessage(kNoMemoryForIndex);
    }
    index_bytes_held_ += kIndexRecordBytes;
    index_.records.AppendStored(record);
    CountLastRecord();
    return true;
  }, &loaded);
  if (err != 0) RunTimeError(err);
  index_.not_loaded = static_cast<int>(std::max<int64_t>(disk_records - loaded, 0));
  index_.records.MarkLoaded();
  snapshot_.valid = true;
  snapshot_.path = std::string(index_path);
  snapshot_.identity = f.Identity();
  snapshot_.disk_records = disk_records;
  snapshot_.loaded = loaded;
  snapshot_.whole_records = f.Size() % kIndexRecordBytes == 0;
  return true;
}

void BoardStore::RebuildIndex() {
  RebuildRecords();
  if (index_.count == 0) reporter_.FatalMessage(Concat({kNoEntries, BoardDirectory()}).view());
}

void BoardStore::RebuildRecords() {
  FilePending();
  taken_.clear();
  ReleaseIndexRecords();
  index_.count = 0;
  index_.total_size = 0;
  index_.marked_count = 0;
  index_.not_loaded = 0;
  PString name;
  if (list_.current >= 1 && list_.current <= list_.count()) name = list_.Current().name;

  // The index file as it is now: the rebuilt table stands for all of its
  // records; what other runs append later is merged in on writing back.
  snapshot_ = IndexSnapshot{};
  snapshot_.valid = true;
  snapshot_.path = IndexFilePath().str();
  {
    Directory index_dir;
    if (OpenConfigured(settings_.IndexPath, "INDEXPATH", index_dir) == 0) {
      const PString index_name = Concat({name, ".Dir"});
      RegularFile f;
      if (f.Open(index_dir, index_dir.Match(index_name.view()), RegularFile::Mode::kRead) == 0) {
        snapshot_.identity = f.Identity();
        snapshot_.disk_records = f.Size() / kIndexRecordBytes;
        snapshot_.loaded = snapshot_.disk_records;
      } else if (f.refused() != EntryKind::kNone) {
        Refuse(snapshot_.path, f.refused());
        snapshot_.refused = true;
      }
    }
  }

  Directory board_dir;
  if (OpenBoardDirectory(name, false, board_dir) == 0) {
    // Plain files in the order of their names, as a listing gives them;
    // hidden ones (temp files among them), links and devices are none.
    std::vector<std::pair<std::string, std::string>> files;  // CP437, host
    for (const std::string& host : board_dir.Names()) {
      if (host[0] == '.' || board_dir.Kind(host) != EntryKind::kFile) continue;
      std::string cp437 = Cp437NameFromHost(host);
      // A host name longer than a record's file name could not be found
      // again through the record: it is no message file.
      if (cp437.size() > kIndexFileNameCapacity) continue;
      files.emplace_back(std::move(cp437), host);
    }
    std::sort(files.begin(), files.end());
    for (const auto& [cp437, host] : files) {
      if (index_.count >= kMaxRebuiltRecords) break;
      if (heap_.LargestBlock() - kIndexReserve < 2 * reporter_.ScreenBytes() ||
          !heap_.Take(kIndexRecordBytes)) {
        reporter_.FatalMessage(kNoMemoryForRebuild);
      }
      index_bytes_held_ += kIndexRecordBytes;
      IndexRecord r;
      r.file_name = PString(cp437);
      RegularFile f;
      if (f.Open(board_dir, host, RegularFile::Mode::kRead) == 0) RecognizeOpenFile(f, r);
      index_.records.push_back(r);
      CountLastRecord();
    }
  }
}

std::string BoardStore::MergedIndex(const Directory& index_dir, const std::string& host_name, const PString& board,
                                    std::string_view index_path, size_t table_records) {
  const IndexRecords& records_held = index_.records;
  const std::string_view table = records_held.bytes().substr(0, table_records * kIndexRecordSize);
  RegularFile f;
  const int err = f.Open(index_dir, host_name, RegularFile::Mode::kRead);
  if (err == dos::kFileNotFound) return std::string(table);
  if (err != 0) RunTimeError(err);
  std::string disk;
  if (int e = ReadWhole(f, INT64_MAX, disk); e != 0) RunTimeError(e);
  const int64_t records = static_cast<int64_t>(disk.size()) / kIndexRecordBytes;
  auto raw = [&](int64_t i) { return std::string_view(disk).substr(static_cast<size_t>(i * kIndexRecordBytes), kIndexRecordSize); };

  std::set<std::string> in_table;
  for (size_t i = 0; i < table_records; ++i) in_table.insert(records_held.file_name(i).str());
  std::string merged;
  const bool same_load = snapshot_.valid && snapshot_.path == index_path;
  if (same_load && snapshot_.identity == FileIdentity{}) {
    // There was no file when the table was filled: every record is new.
    merged = table;
    for (int64_t i = 0; i < records; ++i) {
      if (in_table.count(RecordFileName(raw(i)).str()) == 0) merged.append(raw(i));
    }
  } else if (same_load && snapshot_.identity == f.Identity() && records >= snapshot_.disk_records) {
    // The file the table came from: what it did not take stays as it is,
    // and the records appended since follow (unless the table has the
    // same message already, as a table rebuilt from the directory may).
    merged = table;
    for (int64_t i = snapshot_.loaded; i < snapshot_.disk_records; ++i) merged.append(raw(i));
    for (int64_t i = snapshot_.disk_records; i < records; ++i) {
      if (in_table.count(RecordFileName(raw(i)).str()) == 0) merged.append(raw(i));
    }
  } else {
    // Replaced meanwhile (another list of the board wrote it back): the
    // messages that still exist, the table's first, then those it lacks;
    // what the other list deleted stays deleted.
    std::set<std::string> present;
    Directory board_dir;
    if (OpenBoardDirectory(board, false, board_dir) == 0) {
      for (const std::string& host : board_dir.Names()) present.insert(UpperCase(Cp437NameFromHost(host)).str());
    }
    auto exists = [&](const PString& name) { return present.count(UpperCase(name).str()) != 0; };
    for (size_t i = 0; i < table_records; ++i) {
      if (exists(records_held.file_name(i))) merged.append(table.substr(i * kIndexRecordSize, kIndexRecordSize));
    }
    for (int64_t i = 0; i < records; ++i) {
      const PString name = RecordFileName(raw(i));
      if (in_table.count(name.str()) == 0 && exists(name)) merged.append(raw(i));
    }
  }
  return merged;
}

void BoardStore::WriteIndex(std::string_view index_path) {
  FilePending();
  taken_.clear();
  // Nothing held (count 0, or the records were released already): the file
  // stays as it is rather than being emptied.
  if (index_.count == 0 || index_.records.empty()) return;
  const size_t n = std::min(static_cast<size_t>(index_.count), index_.records.size());
  const IndexPathParts parts = SplitIndexPath(index_path);
  const PString board = BoardOfIndexFile(parts.file);
  auto done = [&] {
    ReleaseIndexRecords();
    snapshot_ = IndexSnapshot{};
  };
  // Not a regular file when the table was filled: named then, never written.
  if (snapshot_.valid && snapshot_.path == index_path && snapshot_.refused) return done();

  BoardLock lock;
  if (!LockBoard(board, lock)) return done();
  // Nothing changed since the file gave the table (a file of whole
  // records): the file stays as it is (not even replaced by the same bytes).  The lock was taken all the
  // same, so message files left without a record are adopted as ever.
  if (snapshot_.valid && snapshot_.path == index_path && snapshot_.identity != FileIdentity{} &&
      snapshot_.whole_records && static_cast<int64_t>(n) == snapshot_.loaded &&
      n == index_.records.size() && index_.records.SameAsLoaded()) {
    return done();
  }
  Directory dir;
  if (int err = OpenConfigured(PString(parts.dir), "INDEXPATH", dir); err != 0) RunTimeError(err);
  const std::string host = dir.Match(parts.file);
  const EntryKind kind = dir.Kind(host);
  if (kind != EntryKind::kNone && kind != EntryKind::kFile) {
    Refuse(std::string(index_path), kind);
    return done();
  }
  if (int err = ReplaceFileAt(dir, host, MergedIndex(dir, host, board, index_path, n)); err != 0) RunTimeError(err);
  done();
}

BoardStore::EmptiedBoard BoardStore::CloseEmptiedBoard(int i) {
  if (i < 1 || i > list_.count()) return EmptiedBoard::kRecordsRemain;
  const PString name = list_.at(i).name;
  const PString index_name = Concat({name, ".Dir"});
  const std::string index_path = Join({settings_.IndexPath.view(), index_name.view()});
  FilePending();
  BoardLock lock;
  if (!LockBoard(name, lock)) return EmptiedBoard::kRecordsRemain;
  // Temp files left by runs that are gone do not keep the board.
  Sweep(name, false);

  Directory index_dir;
  if (int err = OpenConfigured(settings_.IndexPath, "INDEXPATH", index_dir); err != 0) RunTimeError(err);
  const std::string host = index_dir.Match(index_name.view());
  const EntryKind kind = index_dir.Kind(host);
  if (kind != EntryKind::kNone && kind != EntryKind::kFile) return EmptiedBoard::kRecordsRemain;
  if (kind == EntryKind::kFile) {
    const std::string tail = MergedIndex(index_dir, host, name, index_path, 0);
    snapshot_ = IndexSnapshot{};
    if (!tail.empty()) {
      // Mail filed meanwhile (or records the table never held): they stay.
      if (int err = ReplaceFileAt(index_dir, host, tail); err != 0) RunTimeError(err);
      return EmptiedBoard::kRecordsRemain;
    }
    if (int err = index_dir.Unlink(host); err != 0 && err != dos::kFileNotFound) RunTimeError(err);
    indexpath_synced_ = false;
  }
  snapshot_ = IndexSnapshot{};
  Directory gen;
  if (OpenConfigured(settings_.GenPath, "GENPATH", gen) != 0) return EmptiedBoard::kIndexRemoved;
  const std::string dir_host = gen.Match(name.view());
  Directory board_dir;
  if (board_dir.OpenBelow(gen, dir_host) != 0) return EmptiedBoard::kIndexRemoved;
  // Files the index did not know of stay where they are, and so does the
  // board: its next opening rebuilds the index from the directory.
  if (!board_dir.Names().empty()) return EmptiedBoard::kIndexRemoved;
  board_dir.Close();
  if (int err = gen.RemoveDirectory(dir_host); err != 0) RunTimeError(err);
  genpath_synced_ = false;
  taken_.erase(name.str());
  return EmptiedBoard::kBoardRemoved;
}

void BoardStore::FreeIndex() {
  FilePending();
  taken_.clear();
  ReleaseIndexRecords();
  snapshot_ = IndexSnapshot{};
}

}  // namespace velk
