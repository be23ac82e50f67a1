// The board store's file operations.
#include "boards/board_store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/strings.h"

namespace velk {
namespace {

// Fatal texts (CP437).
constexpr std::string_view kNoMemoryForList = "zu Wenig Speicher f\x81r die Rubriken\x81" "bersicht";
constexpr std::string_view kNoMemoryForBoards = "Nicht gen\x81gend Speicherplatz f\x81r ";
constexpr std::string_view kCannotMakeBoard = "Fehler beim Erstennen von Rubrik-Directory ";
constexpr std::string_view kNoEntries = "Keine Eintr\x84ge im Verzeichnis / in der Rubrik ";
constexpr std::string_view kNoMemoryForIndex =
    "kann \x9A" "bersichtsDatei nicht lesen - zu wenig Speicherplatz";
constexpr std::string_view kNoMemoryForRebuild = "nicht gen\x81gend Speicherplatz f\x81r Rubrikeintr\x84ge";

constexpr int64_t kListReserve = 800;
constexpr int64_t kIndexReserve = 40000;
constexpr int64_t kIndexRecordBytes = static_cast<int64_t>(kIndexRecordSize);

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

PString Concat(std::initializer_list<std::string_view> parts) {
  PString s;
  for (std::string_view p : parts) s += p;
  return s;
}

// Reads the whole file in chunks and hands every whole record of
// record_size bytes to on_record (which returns false to stop).  A trailing
// part shorter than a record is not handed on.  A read error ends the
// program with a run-time error.
template <class OnRecord>
void ReadRecords(ByteFile& f, size_t record_size, OnRecord&& on_record) {
  const size_t chunk = record_size * 256;
  std::unique_ptr<char[]> buf(new char[chunk + record_size]);
  size_t held = 0;
  for (;;) {
    int64_t got = f.Read(buf.get() + held, chunk);
    if (got < 0) RunTimeError(f.error() != 0 ? f.error() : dos::kReadError);
    if (got == 0) return;
    held += static_cast<size_t>(got);
    size_t at = 0;
    for (; held - at >= record_size; at += record_size) {
      if (!on_record(std::string_view(buf.get() + at, record_size))) return;
    }
    std::memmove(buf.get(), buf.get() + at, held - at);
    held -= at;
  }
}

}  // namespace

PString SafeBoardName(std::string_view name) {
  PString up = UpperCase(name);
  std::string s;
  for (size_t i = 0; i < up.size(); ++i) {
    const char c = up[i];
    const auto b = static_cast<uint8_t>(c);
    const bool bad = b <= 32 || b == 127 || std::string_view("\"*+,./:;<=>?[\\]|%").find(c) != std::string_view::npos;
    s.push_back(bad ? '_' : c);
  }
  return PString(SafeFileName(s, kBoardNameCapacity));
}

PString MessageNumberText(int n) { return ZeroPadded(n, 3); }

PString BoardLimitText(BoardLimit limit, std::string_view board) {
  switch (limit) {
    case BoardLimit::kBoards:
      return Concat({"zu viele Rubriken!  ", FormatNumber(kMaxBoards), " maximal!"});
    case BoardLimit::kMessages:
      return Concat({"zu viele Nachrichten in Rubrik ", board, "!  ", FormatNumber(kMaxMessageFiles), " maximal!"});
    case BoardLimit::kNone:
      break;
  }
  return {};
}

BoardStore::BoardStore(FileSystem& fs, const Settings& settings, const Definitions& definitions,
                       const MonthNames& months, const Scanner& scanner, UiKit& ui)
    : fs_(fs),
      settings_(settings),
      definitions_(definitions),
      months_(months),
      scanner_(scanner),
      ui_(ui) {}

BoardStore::~BoardStore() {
  ui_.heap.Give(board_bytes_held_);
  ui_.heap.Give(index_bytes_held_);
}

void BoardStore::CheckBoardMemory(int64_t reserve, std::string_view text) {
  if (ui_.heap.FreeBytes() - reserve < 2 * static_cast<int64_t>(ui_.windows.ScreenBytes()) ||
      !ui_.heap.Take(kBoardEntryBytes)) {
    ui_.FatalMessage(text);
  }
  board_bytes_held_ += kBoardEntryBytes;
}

// ---- the board list ---------------------------------------------------------

void BoardStore::LoadBoardList() {
  ui_.heap.Give(board_bytes_held_);
  board_bytes_held_ = 0;
  list_ = BoardList{};
  taken_.clear();
  last_new_path_.clear();

  int err = 0;
  std::vector<DirEntry> found =
      FindFiles(fs_, Concat({settings_.GenPath, "*.*"}).view(), attr::kDirectory, &err);
  for (const DirEntry& e : found) {
    if (list_.count() >= kMaxBoards) break;
    if ((e.attr & attr::kDirectory) == 0 || e.name == "." || e.name == "..") continue;
    // Only directories whose names are board names already are boards.
    PString name = UpperCase(e.name);
    if (e.name.size() > kBoardNameCapacity || SafeBoardName(e.name) != name ||
        list_.FindBoard(name) != 0) {
      continue;
    }
    CheckBoardMemory(kListReserve, kNoMemoryForList);
    list_.entries.push_back(BoardEntry{name, 0});
  }

  ByteFile f;
  if (f.Open(fs_, BoardFilePath().view(), ByteFile::Mode::kRead) != 0) return;
  ReadRecords(f, kBoardRecordSize, [&](std::string_view rec) {
    ApplyBoardFile(list_, rec);
    return true;
  });
  f.Close();
}

void BoardStore::SaveBoardList() {
  if (list_.count() == 0) {
    // A missing file is no error; a disk that fails the delete is.
    const int err = DeleteFile(fs_, BoardFilePath().view());
    if (err != 0 && err != dos::kFileNotFound && err != dos::kPathNotFound) RunTimeError(err);
    return;
  }
  int err = ReplaceFileAtomically(fs_, BoardFilePath().view(), EncodeBoardFile(list_));
  if (err != 0) RunTimeError(err);
}

void BoardStore::RemoveBoard(int i) {
  if (i < 1 || i > list_.count()) return;
  // A board made again under this name starts from an empty directory.
  taken_.erase(list_.at(i).name.str());
  list_.RemoveBoard(i);
  ui_.heap.Give(kBoardEntryBytes);
  board_bytes_held_ -= kBoardEntryBytes;
}

// ---- paths --------------------------------------------------------------------

PString BoardStore::BoardDirectory() const {
  PString name;
  if (list_.current >= 1 && list_.current <= list_.count()) name = list_.Current().name;
  return Concat({settings_.GenPath, name});
}

PString BoardStore::IndexFilePath() const {
  PString name;
  if (list_.current >= 1 && list_.current <= list_.count()) name = list_.Current().name;
  return Concat({settings_.IndexPath, name, ".Dir"});
}

PString BoardStore::BoardFilePath() const { return Concat({settings_.IndexPath, "VELK.RUB"}); }

// ---- message files ------------------------------------------------------------

BoardStore::TakenNumbers& BoardStore::TakenFor(const PString& name) {
  auto it = taken_.find(name.str());
  if (it != taken_.end()) return it->second;
  TakenNumbers t;
  PString dir = Concat({settings_.GenPath, name});
  int err = 0;
  auto host = fs_.HostPath(dir.view(), &err);
  if (!host) RunTimeError(err != 0 ? err : dos::kPathNotFound);
  t.host_dir = *host;
  // One listing of the directory tells every number taken in any case of
  // the name; later files are found by trying to open them.
  for (const DirEntry& e :
       FindFiles(fs_, Concat({dir, "\\", name, ".*"}).view(), attr::kAnyFile, &err)) {
    size_t dot = e.name.rfind('.');
    if (dot == std::string::npos || e.name.size() - dot != 4) continue;
    int n = 0;
    bool digits = true;
    for (size_t i = dot + 1; i < e.name.size(); ++i) {
      if (e.name[i] < '0' || e.name[i] > '9') digits = false;
      n = n * 10 + (e.name[i] - '0');
    }
    if (digits && n >= 1 && n <= kMaxMessageFiles) t.taken[static_cast<size_t>(n)] = true;
  }
  return taken_.emplace(name.str(), std::move(t)).first->second;
}

PString BoardStore::NewMessagePath(std::string_view board, BoardLimit* full) {
  PString name = SafeBoardName(board);
  auto no_room = [&](BoardLimit limit) {
    if (full == nullptr) ui_.FatalMessage(BoardLimitText(limit, name.view()).view());
    *full = limit;
    return PString();
  };
  if (full != nullptr) *full = BoardLimit::kNone;
  int cur = list_.FindBoard(name);
  if (cur == 0) {
    if (list_.count() >= kMaxBoards) return no_room(BoardLimit::kBoards);
    CheckBoardMemory(kListReserve,
                     Concat({kNoMemoryForBoards, FormatNumber(list_.count() + 1), " Rubriken"}).view());
    PString dir = Concat({settings_.GenPath, name});
    if (name.empty() ||
        (MakeDirectory(fs_, dir.view()) != 0 && !DirectoryExists(fs_, dir.view()))) {
      ui_.FatalMessage(Concat({kCannotMakeBoard, dir}).view());
    }
    // The board's directory is a new name in GenPath.
    if (auto host = fs_.HostPath(dir.view())) unsynced_.AddDirectory(HostDirectoryOf(*host));
    list_.entries.push_back(BoardEntry{name, 0});
    list_.current = list_.count();
    list_.SortBoardList();
  } else {
    list_.current = cur;
  }

  TakenNumbers& t = TakenFor(name);
  int n = t.lowest_unknown;
  std::string host;
  for (; n <= kMaxMessageFiles; ++n) {
    if (t.taken[static_cast<size_t>(n)]) continue;
    PString file = Concat({name, ".", MessageNumberText(n)});
    host = t.host_dir + "/" + HostNameFromCp437(file.view());
    ByteFile probe;
    int err = probe.OpenHost(host, ByteFile::Mode::kRead);
    if (err == dos::kFileNotFound) break;
    // Opened, or there but not a file: taken either way.
    probe.Close();
    t.taken[static_cast<size_t>(n)] = true;
  }
  t.lowest_unknown = n;
  if (n > kMaxMessageFiles) return no_room(BoardLimit::kMessages);
  list_.Current().mark = 1;
  last_new_path_ = Concat({settings_.GenPath, name, "\\", name, ".", MessageNumberText(n)});
  last_new_host_path_ = host;
  last_new_board_ = name.str();
  last_new_number_ = n;
  return last_new_path_;
}

int BoardStore::CreateMessageFile(std::string_view path, TextWriter& out) {
  if (last_new_path_.empty() || path != last_new_path_.view()) {
    int err = out.Open(fs_, path);
    if (auto host = fs_.HostPath(path); err == 0 && host) unsynced_.AddNewFile(*host);
    return err;
  }
  int err = out.OpenHost(last_new_host_path_);
  if (err == 0) unsynced_.AddNewFile(last_new_host_path_);
  if (err == 0) {
    // Made by this run: known to be taken without asking again.
    auto it = taken_.find(last_new_board_);
    if (it != taken_.end()) {
      TakenNumbers& t = it->second;
      t.taken[static_cast<size_t>(last_new_number_)] = true;
      if (t.lowest_unknown == last_new_number_) t.lowest_unknown = last_new_number_ + 1;
    }
  }
  return err;
}

// ---- header recognition ---------------------------------------------------------

int BoardStore::RecognizeHeader(IndexRecord& record) {
  PString path = Concat({BoardDirectory(), "\\", record.file_name});
  ByteFile f;
  // The file just made by NewMessagePath: its host name is known.
  int err = !last_new_path_.empty() && path == last_new_path_
                ? f.OpenHost(last_new_host_path_, ByteFile::Mode::kRead)
                : f.Open(fs_, path.view(), ByteFile::Mode::kRead);
  if (err != 0) RunTimeError(err);
  MessageLines lines{};
  {
    LineReader reader(f);
    for (PString& line : lines) {
      if (reader.Eof()) break;
      reader.ReadTextLine(line);
    }
  }
  const int64_t size = f.Size();
  const uint32_t time = f.DosTime();
  f.Close();
  return RecognizeHeaderLines(lines, definitions_, months_, scanner_, size, time, record);
}

// ---- the index ----------------------------------------------------------------

void BoardStore::AppendIndexRecord(std::string_view path) {
  size_t sep = path.size();
  while (sep > 0 && !IsSeparator(path[sep - 1])) --sep;
  std::string_view file = path.substr(sep);
  std::string_view dir = path.substr(0, sep == 0 ? 0 : sep - 1);
  size_t dsep = dir.size();
  while (dsep > 0 && !IsSeparator(dir[dsep - 1])) --dsep;
  PString board = SafeBoardName(dir.substr(dsep));

  IndexRecord r;
  r.file_name = PString(file, kIndexFileNameCapacity);
  RecognizeHeader(r);
  r.mark = 1;
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(r, bytes);

  PString index_path = Concat({settings_.IndexPath, board, ".Dir"});
  ByteFile f;
  int err = dos::kFileNotFound;
  // The index file's host name, remembered from this run's last append.
  auto known = taken_.find(board.str());
  if (known != taken_.end() && !known->second.index_host.empty()) {
    err = f.OpenHost(known->second.index_host, ByteFile::Mode::kReadWrite);
  }
  if (err != 0) {
    err = f.Open(fs_, index_path.view(), ByteFile::Mode::kReadWrite);
    if (err == dos::kFileNotFound) err = f.Open(fs_, index_path.view(), ByteFile::Mode::kCreate);
    if (err != 0) RunTimeError(err);
    if (known != taken_.end()) known->second.index_host = f.host_path();
  }
  // After the last whole record: a torn record of an earlier crash is
  // overwritten rather than shifting this one out of step.
  const int64_t size = f.Size();
  err = f.Seek(size - size % static_cast<int64_t>(kIndexRecordSize));
  if (err == 0) err = f.Write(bytes, sizeof bytes);
  if (err != 0) RunTimeError(err);
  unsynced_.AddNewFile(f.host_path());
  err = f.Close();
  if (err != 0) RunTimeError(err);
}

void BoardStore::MakeDurable() {
  if (int err = unsynced_.SyncAll(); err != 0) RunTimeError(err);
}

void BoardStore::ReleaseIndexRecords() {
  index_.records.clear();
  index_.records.shrink_to_fit();
  ui_.heap.Give(index_bytes_held_);
  index_bytes_held_ = 0;
}

void BoardStore::AddIndexRecord(const IndexRecord& r) {
  index_.records.push_back(r);
  index_.count = static_cast<int>(index_.records.size());
  // Sizes from a damaged file may be anything: the sum wraps, as the 32-bit
  // total always has, instead of overflowing.
  index_.total_size = static_cast<int32_t>(static_cast<uint32_t>(index_.total_size) +
                                           static_cast<uint32_t>(r.size));
  if (r.mark == 1) ++index_.marked_count;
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
  taken_.clear();
  ReleaseIndexRecords();
  ByteFile f;
  if (f.Open(fs_, index_path, ByteFile::Mode::kRead) != 0) return false;
  index_.count = 0;
  index_.total_size = 0;
  index_.marked_count = 0;
  ReadRecords(f, kIndexRecordSize, [&](std::string_view rec) {
    if (index_.count >= kMaxIndexRecords) return false;
    if (ui_.heap.LargestBlock() - kIndexReserve < 2 * static_cast<int64_t>(ui_.windows.ScreenBytes()) ||
        !ui_.heap.Take(kIndexRecordBytes)) {
      ui_.FatalMessage(kNoMemoryForIndex);
    }
    index_bytes_held_ += kIndexRecordBytes;
    AddIndexRecord(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(rec.data())));
    return true;
  });
  f.Close();
  return true;
}

void BoardStore::RebuildIndex() {
  RebuildRecords();
  if (index_.count == 0) ui_.FatalMessage(Concat({kNoEntries, BoardDirectory()}).view());
}

void BoardStore::RebuildRecords() {
  taken_.clear();
  ReleaseIndexRecords();
  index_.count = 0;
  index_.total_size = 0;
  index_.marked_count = 0;
  PString dir = BoardDirectory();
  int err = 0;
  for (const DirEntry& e : FindFiles(fs_, Concat({dir, "\\*.*"}).view(), 0, &err)) {
    if (index_.count >= kMaxRebuiltRecords) break;
    if ((e.attr & (attr::kDirectory | attr::kHidden | attr::kSystem | attr::kVolume)) != 0) continue;
    // A host name longer than a record's file name could not be found
    // again through the record: it is no message file.
    if (e.name.size() > kIndexFileNameCapacity) continue;
    if (ui_.heap.LargestBlock() - kIndexReserve < 2 * static_cast<int64_t>(ui_.windows.ScreenBytes()) ||
        !ui_.heap.Take(kIndexRecordBytes)) {
      ui_.FatalMessage(kNoMemoryForRebuild);
    }
    index_bytes_held_ += kIndexRecordBytes;
    IndexRecord r;
    r.file_name = e.name;
    RecognizeHeader(r);
    AddIndexRecord(r);
  }
}

void BoardStore::WriteIndex(std::string_view index_path) {
  taken_.clear();
  // Nothing held (count 0, or the records were released already): the file
  // stays as it is rather than being emptied.
  if (index_.count == 0 || index_.records.empty()) return;
  size_t n = std::min(static_cast<size_t>(index_.count), index_.records.size());
  int err = ReplaceFileAtomically(fs_, index_path,
                                  EncodeIndexFile(std::span<const IndexRecord>(index_.records.data(), n)));
  if (err != 0) RunTimeError(err);
  ReleaseIndexRecords();
}

void BoardStore::FreeIndex() {
  taken_.clear();
  ReleaseIndexRecords();
}

}  // namespace velk
