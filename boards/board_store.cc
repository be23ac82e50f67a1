// The board store: the board list and VELK.RUB, message files, locks and
// header recognition.  The index table's loading and writing back are in
// board_index.cc.
#include "boards/board_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <cerrno>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "boards/board_store_internal.h"
#include "platform/file_calls.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/strings.h"

namespace velk {
namespace store_internal {

PString Concat(std::initializer_list<std::string_view> parts) {
  PString s;
  for (std::string_view p : parts) s += p;
  return s;
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

int ReadWhole(const RegularFile& f, int64_t max_bytes, std::string& out) {
  const int64_t size = std::min(f.Size(), max_bytes);
  out.assign(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  const int64_t got = f.ReadAt(0, out.data(), out.size());
  if (got < 0) return static_cast<int>(-got);
  out.resize(static_cast<size_t>(got));
  return dos::kOk;
}

int MessageNumberOf(std::string_view cp437_name, std::string_view board) {
  // <board>.NNN, the board in any case.
  if (cp437_name.size() != board.size() + 4 || cp437_name[board.size()] != '.') return 0;
  if (!NamesEqualNoCase(cp437_name.substr(0, board.size()), board)) return 0;
  int n = 0;
  for (char c : cp437_name.substr(board.size() + 1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= kMaxMessageFiles ? n : 0;
}

}  // namespace store_internal

using namespace store_internal;

namespace {

// Fatal texts (CP437).
constexpr std::string_view kNoMemoryForList = "zu Wenig Speicher f\x81r die Rubriken\x81" "bersicht";
constexpr std::string_view kNoMemoryForBoards = "Nicht gen\x81gend Speicherplatz f\x81r ";
constexpr std::string_view kCannotMakeBoard = "Fehler beim Erstennen von Rubrik-Directory ";

constexpr int64_t kListReserve = 800;
constexpr std::string_view kBoardFileName = "VELK.RUB";
constexpr std::string_view kBoardFileLock = "VELK.RUB.Lck";
constexpr std::string_view kTempPrefix = ".velk-new-";
constexpr std::string_view kRunPrefix = ".velk-run-";
// Seconds since its last change before a temp file nobody holds counts as
// left behind (its maker locks it right after making it).
constexpr int64_t kLeftoverAge = 10;
constexpr int64_t kBoardFileBytes = static_cast<int64_t>(kMaxBoards) * static_cast<int64_t>(kBoardRecordSize);


std::string_view KindText(EntryKind kind, bool directory_expected) {
  switch (kind) {
    case EntryKind::kLink:
      return "Verweis";
    case EntryKind::kDirectory:
      return "Verzeichnis";
    case EntryKind::kFile:
      return directory_expected ? "Datei" : "Datei?";
    default:
      return "Ger\x84t/FIFO";
  }
}

std::string EncodedRecord(const IndexRecord& r) {
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(r, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Reads a message's first ten lines from an open file.
class RegularFileSource : public ByteSource {
 public:
  explicit RegularFileSource(const RegularFile& f) : f_(f), size_(f.Size()) {}
  int64_t ReadAt(int64_t pos, char* buf, size_t n) override { return f_.ReadAt(pos, buf, n); }
  int64_t Size() const override { return size_; }

 private:
  const RegularFile& f_;
  int64_t size_;
};

// A message's first lines, as header recognition looks at them.
MessageLines FirstLines(ByteSource& source) {
  MessageLines lines{};
  LineReader reader(source);
  for (PString& line : lines) {
    if (reader.Eof()) break;
    reader.ReadTextLine(line);
  }
  return lines;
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

PString MessageFileName(const PString& board, int n) { return Concat({board, ".", MessageNumberText(n)}); }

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
                       const MonthNames& months, const Scanner& scanner, HeapAccount& heap,
                       Reporter& reporter)
    : fs_(fs),
      settings_(settings),
      definitions_(definitions),
      months_(months),
      scanner_(scanner),
      heap_(heap),
      reporter_(reporter),
      pid_text_(std::to_string(getpid())) {}

BoardStore::~BoardStore() {
  DiscardPending();
  heap_.Give(board_bytes_held_);
  heap_.Give(index_bytes_held_);
}

void BoardStore::CheckBoardMemory(int64_t reserve, std::string_view text) {
  if (heap_.FreeBytes() - reserve < 2 * reporter_.ScreenBytes() ||
      !heap_.Take(kBoardEntryBytes)) {
    reporter_.FatalMessage(text);
  }
  board_bytes_held_ += kBoardEntryBytes;
}

// ---- directories, refusals, locks ---------------------------------------------

const Directory* BoardStore::Configured(const PString& dos_dir, std::string_view key, int* err) {
  // A configured directory is worked out and opened once a run.
  auto known = configured_.find(dos_dir.str());
  if (known == configured_.end()) {
    const size_t capacity = key == "GENPATH" ? kGenPathCapacity : kIndexPathCapacity;
    int e = 0;
    std::optional<std::string> host = fs_.HostPath(dos_dir.view(), &e);
    if (!host) {
      if (err != nullptr) *err = e != 0 ? e : dos::kPathNotFound;
      return nullptr;
    }
    if (dos_dir.size() > capacity || !Directory::HostCanHold(*host)) {
      reporter_.FatalMessage(Join({key, " zu lang: ", dos_dir.view(), " (", Cp437PathFromHost(*host), ")"}));
    }
    Directory d;
    if (int open_err = d.Open(*host); open_err != 0) {
      if (err != nullptr) *err = open_err;
      return nullptr;
    }
    known = configured_.emplace(dos_dir.str(), std::move(d)).first;
  }
  return &known->second;
}

int BoardStore::OpenConfigured(const PString& dos_dir, std::string_view key, Directory& out) {
  int err = 0;
  const Directory* d = Configured(dos_dir, key, &err);
  if (d == nullptr) return err;
  return out.Open(d->host_path());
}

int BoardStore::OpenBoardFiles(int i, Directory& out) {
  if (i < 1 || i > list_.count()) return dos::kPathNotFound;
  return OpenBoardDirectory(list_.at(i).name, false, out);
}

int BoardStore::OpenBoardDirectory(const PString& name, bool make, Directory& out, EntryKind* found,
                                   const Directory* gen_open) {
  int err = 0;
  const Directory* gen_dir = gen_open != nullptr ? gen_open : Configured(settings_.GenPath, "GENPATH", &err);
  if (gen_dir == nullptr) return err;
  const Directory& gen = *gen_dir;
  const std::string host = gen.Match(name.view());
  err = out.OpenBelow(gen, host, found);
  if (err == dos::kPathNotFound && make) {
    if (gen.MakeDirectory(host) == dos::kOk) genpath_synced_ = false;
    // Made here, or by another run meanwhile.
    err = out.OpenBelow(gen, host, found);
  }
  return err;
}

int BoardStore::KeptBoardDirectory(const PString& name, bool make, EntryKind* found) {
  BoardState& state = states_[name.str()];
  if (state.dir.IsOpen()) {
    if (found != nullptr) *found = EntryKind::kDirectory;
    return dos::kOk;
  }
  int err = OpenBoardDirectory(name, make, state.dir, found);
  if (err == dos::kTooManyOpenFiles) {
    // The directories kept open hold the descriptors: they are opened
    // again when needed.
    SettleLanes();
    for (auto& [other, s] : states_) {
      if (&s != &state) s.dir.Close();
    }
    err = OpenBoardDirectory(name, make, state.dir, found);
  }
  if (err == dos::kOk) state.device = state.dir.Device();
  return err;
}

int BoardStore::HoldRun() {
  if (run_holder_.IsOpen()) return dos::kOk;
  int err = 0;
  const Directory* gen = Configured(settings_.GenPath, "GENPATH", &err);
  if (gen == nullptr) return err;
  // Holders of runs that are gone (nobody holds them, older than the
  // moment between a holder's making and its lock).
  const int64_t now = static_cast<int64_t>(time(nullptr));
  for (const std::string& host : gen->Names()) {
    if (host.compare(0, kRunPrefix.size(), kRunPrefix) != 0) continue;
    RegularFile h;
    if (h.Open(*gen, host, RegularFile::Mode::kRead) != 0) continue;
    if (now - h.ModifiedAt() < kLeftoverAge || !h.TryLock()) continue;
    gen->Unlink(host);
  }
  // The process number, with a count when another run (of another
  // process space) or one that is gone has that name.
  for (int k = 0; k < 100; ++k) {
    std::string stem = k == 0 ? pid_text_ : Join({pid_text_, ".", std::to_string(k)});
    const std::string name = Join({kRunPrefix, stem});
    err = run_holder_.Open(*gen, name, RegularFile::Mode::kNew);
    if (err == dos::kAccessDenied && run_holder_.refused() == EntryKind::kNone) continue;  // taken
    if (err != dos::kOk) return err;
    if (int e = run_holder_.Lock(); e != 0) {
      run_holder_.Close();
      gen->Unlink(name);
      return e;
    }
    run_holder_name_ = name;
    run_stem_ = std::move(stem);
    return dos::kOk;
  }
  return err;
}

void BoardStore::ReleaseRun(bool report) {
  if (!run_holder_.IsOpen() || !pending_.empty() || !syncing_.empty()) return;
  // Gone before it is given up: no other run sees it unlocked.
  int err = dos::kOk;
  if (const Directory* gen = Configured(settings_.GenPath, "GENPATH")) err = gen->Unlink(run_holder_name_);
  if (report && err != dos::kOk && err != dos::kFileNotFound) RunTimeError(err);
  run_holder_.Close();
  run_holder_name_.clear();
  run_stem_.clear();
}

bool BoardStore::RunIsLive(std::string_view stem) {
  if (stem.empty()) return false;
  const Directory* gen = Configured(settings_.GenPath, "GENPATH");
  if (gen == nullptr) return false;
  RegularFile h;
  if (h.Open(*gen, Join({kRunPrefix, stem}), RegularFile::Mode::kRead) != 0) return false;
  return !h.TryLock();
}

void BoardStore::Refuse(const std::string& dos_path, EntryKind kind, bool directory_expected) {
  if (std::find(refused_paths_.begin(), refused_paths_.end(), dos_path) != refused_paths_.end()) return;
  refused_paths_.push_back(dos_path);
  // The end of a long path is what tells the file: the start gives way.
  const std::string head = Join({"nicht angefasst (", KindText(kind, directory_expected), "): "});
  std::string_view path = dos_path;
  if (head.size() + path.size() > kMessageCapacity) {
    path = path.substr(path.size() - std::min(path.size(), kMessageCapacity - head.size() - 3));
    reporter_.ShowMessage(Join({head, "...", path}));
    return;
  }
  reporter_.ShowMessage(Join({head, path}));
}

const Directory& BoardStore::IndexDirectoryOr(int err) {
  // Gone since the run opened it: looked up again.
  if (err == dos::kFileNotFound) configured_.erase(settings_.IndexPath.str());
  int open_err = 0;
  const Directory* index_dir = Configured(settings_.IndexPath, "INDEXPATH", &open_err);
  if (index_dir == nullptr) RunTimeError(open_err);
  return *index_dir;
}

bool BoardStore::LockBoard(const PString& name, BoardLock& lock, std::string_view filing) {
  const PString lock_name = Concat({name, ".Lck"});
  int err = dos::kOk;
  for (int round = 0; round < 2 && (round == 0 || err == dos::kFileNotFound); ++round) {
    const Directory& index_dir = IndexDirectoryOr(err);
    err = lock.file.Open(index_dir, index_dir.Match(lock_name.view()), RegularFile::Mode::kReadWriteOrNew);
  }
  if (err != 0) {
    if (lock.file.refused() == EntryKind::kNone) RunTimeError(err);
    Refuse(Join({settings_.IndexPath.view(), lock_name.view()}), lock.file.refused());
    return false;
  }
  if (int err = lock.file.Lock(); err != 0) RunTimeError(err);
  BoardState& state = states_[name.str()];
  if (!state.swept) {
    state.swept = true;
    Sweep(name, true, filing);
  }
  return true;
}

void BoardStore::Sweep(const PString& name, bool adopt, std::string_view filing) {
  Directory board_dir;
  if (OpenBoardDirectory(name, false, board_dir) != 0) return;
  const std::vector<std::string> names = board_dir.Names();
  // Temp files of runs that are gone: nobody holds their lock or their
  // run's holder, and they are older than the moment between a temp
  // file's making and its run's lock.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  for (const std::string& host : names) {
    if (host.compare(0, kTempPrefix.size(), kTempPrefix) != 0) continue;
    // ".velk-new-<run>-<n>"
    const std::string_view rest = std::string_view(host).substr(kTempPrefix.size());
    const size_t dash = rest.rfind('-');
    const std::string_view run = dash == std::string_view::npos ? std::string_view() : rest.substr(0, dash);
    if (!run.empty() && run == run_stem_) continue;  // this run's own
    RegularFile t;
    if (t.Open(board_dir, host, RegularFile::Mode::kRead) != 0) continue;
    if (now - t.ModifiedAt() < kLeftoverAge || !t.TryLock()) continue;
    if (RunIsLive(run)) continue;
    if (board_dir.Unlink(host) == dos::kOk) states_[name.str()].dir_synced = false;
  }
  if (!adopt) return;

  // Message files without a record: a crash between claim and append.
  std::vector<std::pair<std::string, std::string>> orphans;  // host, CP437
  for (const std::string& host : names) {
    const std::string cp437 = Cp437NameFromHost(host);
    if (MessageNumberOf(cp437, name.view()) != 0 && board_dir.Kind(host) == EntryKind::kFile &&
        !NamesEqualNoCase(cp437, filing)) {
      orphans.emplace_back(host, cp437);
    }
  }
  if (orphans.empty()) return;
  Directory index_dir;
  if (int err = OpenConfigured(settings_.IndexPath, "INDEXPATH", index_dir); err != 0) RunTimeError(err);
  const PString index_name = Concat({name, ".Dir"});
  const std::string index_host = index_dir.Match(index_name.view());
  RegularFile index;
  if (int err = index.Open(index_dir, index_host, RegularFile::Mode::kRead); err == 0) {
    // A record names an orphan when it names its number: both are the
    // board's name (in any case) with the same three digits.
    auto number_of = [&name](std::string_view file) { return static_cast<size_t>(MessageNumberOf(file, name.view())); };
    std::array<bool, kMaxMessageFiles + 1> orphan{};
    std::array<bool, kMaxMessageFiles + 1> named{};
    for (const auto& o : orphans) orphan[number_of(o.second)] = true;
    auto left = std::count(orphan.begin(), orphan.end(), true);
    const int e = ReadStoredRecords(index, INT64_MAX, [&](const uint8_t* record) {
      const size_t n = number_of(DecodeIndexRecord(record).file_name.view());
      if (n != 0 && orphan[n] && !named[n]) {
        named[n] = true;
        --left;
      }
      return left > 0;  // every orphan named: the rest need not be read
    });
    if (e != 0) RunTimeError(e);
    std::erase_if(orphans, [&](const auto& o) { return named[number_of(o.second)]; });
    index.Close();
  } else if (index.refused() != EntryKind::kNone) {
    Refuse(Join({settings_.IndexPath.view(), index_name.view()}), index.refused());
    return;
  } else if (err != dos::kFileNotFound) {
    RunTimeError(err);
  }
  if (orphans.empty()) return;
  std::string records;
  for (const auto& [host, cp437] : orphans) {
    RegularFile f;
    if (f.Open(board_dir, host, RegularFile::Mode::kRead) != 0) continue;
    IndexRecord r;
    r.file_name = PString(cp437, kIndexFileNameCapacity);
    RecognizeOpenFile(f, r);
    r.mark = 1;
    records += EncodedRecord(r);
  }
  if (!OpenIndexToAppend(name, index)) return;
  AppendRecords(name, index, records);
}

bool BoardStore::OpenIndexToAppend(const PString& board, RegularFile& index) {
  const PString index_name = Concat({board, ".Dir"});
  int err = dos::kOk;
  bool existed = false;
  for (int round = 0; round < 2 && (round == 0 || err == dos::kFileNotFound); ++round) {
    const Directory& index_dir = IndexDirectoryOr(err);
    const std::string index_host = index_dir.Match(index_name.view());
    existed = index_dir.Kind(index_host) != EntryKind::kNone;
    err = index.Open(index_dir, index_host, RegularFile::Mode::kAppendOrNew);
  }
  if (err != 0) {
    if (index.refused() == EntryKind::kNone) RunTimeError(err);
    Refuse(Join({settings_.IndexPath.view(), index_name.view()}), index.refused());
    return false;
  }
  if (!existed) indexpath_synced_ = false;
  return true;
}

void BoardStore::AppendRecords(const PString& board, RegularFile& index, std::string_view records) {
  // After the last whole record: a torn one of an earlier crash goes
  // rather than putting every record after it out of step.
  const int64_t size = index.Size();
  if (size % static_cast<int64_t>(kIndexRecordSize) != 0) {
    if (int err = index.Truncate(size - size % static_cast<int64_t>(kIndexRecordSize)); err != 0) RunTimeError(err);
  }
  if (int err = index.Write(records.data(), records.size()); err != 0) RunTimeError(err);
  states_[board.str()].index_synced = false;
}

// ---- the board list -----------------------------------------------------------

void BoardStore::LoadBoardList() {
  // Messages still waiting here are of a run cut short (every run ends
  // with MakeDurable): its inputs were kept, and they are given up.
  DiscardPending(true);
  configured_.clear();
  for (auto& [name, state] : states_) state.dir.Close();
  heap_.Give(board_bytes_held_);
  board_bytes_held_ = 0;
  list_ = BoardList{};
  taken_.clear();
  loaded_marks_.clear();
  last_new_path_.clear();

  Directory gen;
  if (OpenConfigured(settings_.GenPath, "GENPATH", gen) == 0) {
    // In the order of the names (CP437, byte order), as a listing gives them.
    std::vector<std::pair<std::string, std::string>> dirs;  // CP437, host
    for (const std::string& host : gen.Names()) {
      if (gen.Kind(host) == EntryKind::kDirectory) dirs.emplace_back(Cp437NameFromHost(host), host);
    }
    std::sort(dirs.begin(), dirs.end());
    for (const auto& [cp437, host] : dirs) {
      if (list_.count() >= kMaxBoards) break;
      // Only directories whose names are board names already are boards.
      PString name = UpperCase(cp437);
      if (cp437.size() > kBoardNameCapacity || SafeBoardName(cp437) != name || list_.FindBoard(name) != 0) {
        continue;
      }
      CheckBoardMemory(kListReserve, kNoMemoryForList);
      list_.entries.push_back(BoardEntry{name, 0});
    }
  }

  Directory index_dir;
  if (OpenConfigured(settings_.IndexPath, "INDEXPATH", index_dir) == 0) {
    RegularFile f;
    const int err = f.Open(index_dir, index_dir.Match(kBoardFileName), RegularFile::Mode::kRead);
    if (err == 0) {
      std::string bytes;
      if (int e = ReadWhole(f, kBoardFileBytes, bytes); e != 0) RunTimeError(e);
      ApplyBoardFile(list_, bytes);
    } else if (f.refused() != EntryKind::kNone) {
      Refuse(BoardFilePath().str(), f.refused());
    }
  }
  for (const BoardEntry& e : list_.entries) loaded_marks_[e.name.str()] = e.mark;
}

void BoardStore::SaveBoardList() {
  if (dry_) return;
  MakeDurable();
  Directory index_dir;
  if (int err = OpenConfigured(settings_.IndexPath, "INDEXPATH", index_dir); err != 0) RunTimeError(err);
  RegularFile lock;
  if (int err = lock.Open(index_dir, index_dir.Match(kBoardFileLock), RegularFile::Mode::kReadWriteOrNew); err != 0) {
    if (lock.refused() == EntryKind::kNone) RunTimeError(err);
    Refuse(Join({settings_.IndexPath.view(), kBoardFileLock}), lock.refused());
    return;
  }
  if (int err = lock.Lock(); err != 0) RunTimeError(err);

  const std::string host = index_dir.Match(kBoardFileName);
  std::vector<BoardEntry> disk;
  {
    RegularFile f;
    const int err = f.Open(index_dir, host, RegularFile::Mode::kRead);
    if (err == 0) {
      std::string bytes;
      if (int e = ReadWhole(f, kBoardFileBytes, bytes); e != 0) RunTimeError(e);
      disk = DecodeBoardFile(bytes);
    } else if (f.refused() != EntryKind::kNone) {
      Refuse(BoardFilePath().str(), f.refused());
      return;
    } else if (err != dos::kFileNotFound) {
      RunTimeError(err);
    }
  }

  // Marks: what this run changed, else what is on disk now.
  for (BoardEntry& e : list_.entries) {
    auto loaded = loaded_marks_.find(e.name.str());
    if (loaded == loaded_marks_.end() || loaded->second != e.mark) continue;
    for (const BoardEntry& d : disk) {
      if (d.name == e.name) e.mark = d.mark;
    }
  }
  // Boards another run added: kept while their directories exist.
  Directory gen;
  const bool have_gen = OpenConfigured(settings_.GenPath, "GENPATH", gen) == 0;
  bool added = false;
  for (const BoardEntry& d : disk) {
    if (!have_gen || list_.count() >= kMaxBoards || list_.FindBoard(d.name.view()) != 0) continue;
    if (d.name.empty() || SafeBoardName(d.name.view()) != d.name) continue;
    if (gen.Kind(gen.Match(d.name.view())) != EntryKind::kDirectory) continue;
    if (!heap_.Take(kBoardEntryBytes)) break;
    board_bytes_held_ += kBoardEntryBytes;
    list_.entries.push_back(d);
    added = true;
  }
  if (added) list_.SortBoardList();

  loaded_marks_.clear();
  for (const BoardEntry& e : list_.entries) loaded_marks_[e.name.str()] = e.mark;
  if (list_.count() == 0) {
    index_dir.Unlink(host);  // a missing file is no error
    return;
  }
  if (int err = ReplaceFileAt(index_dir, host, EncodeBoardFile(list_)); err != 0) RunTimeError(err);
}

void BoardStore::RemoveBoard(int i) {
  if (i < 1 || i > list_.count()) return;
  // A board made again under this name starts from an empty directory.
  taken_.erase(list_.at(i).name.str());
  SettleLanes();
  if (auto s = states_.find(list_.at(i).name.str()); s != states_.end()) s->second.dir.Close();
  list_.RemoveBoard(i);
  heap_.Give(kBoardEntryBytes);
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

PString BoardStore::BoardFilePath() const { return Concat({settings_.IndexPath, kBoardFileName}); }

// ---- message files ------------------------------------------------------------

BoardStore::TakenNumbers& BoardStore::TakenFor(const PString& name, const Directory& board_dir) {
  auto it = taken_.find(name.str());
  if (it != taken_.end()) return it->second;
  TakenNumbers t;
  // One listing of the directory tells every number taken in any case of
  // the name; later files are found by looking at their names.
  for (const std::string& host : board_dir.Names()) {
    const int n = MessageNumberOf(Cp437NameFromHost(host), name.view());
    if (n != 0) t.taken[static_cast<size_t>(n)] = true;
  }
  return taken_.emplace(name.str(), std::move(t)).first->second;
}

PString BoardStore::NewMessagePath(std::string_view board, BoardLimit* full) { return MessagePath(board, full, true); }

PString BoardStore::NextMessagePath(std::string_view board, BoardLimit* full) { return MessagePath(board, full, false); }

PString BoardStore::MessagePath(std::string_view board, BoardLimit* full, bool look) {
  PString name = SafeBoardName(board);
  auto no_room = [&](BoardLimit limit) {
    if (full == nullptr) reporter_.FatalMessage(BoardLimitText(limit, name.view()).view());
    *full = limit;
    return PString();
  };
  if (full != nullptr) *full = BoardLimit::kNone;
  if (name.empty()) reporter_.FatalMessage(Concat({kCannotMakeBoard, settings_.GenPath}).view());
  const PString dir = Concat({settings_.GenPath, name});

  // What stands at the board's name, its index file's and its lock
  // file's: a link or device is no board.  Looked at once a run (the
  // files are refused, too, where they are opened).  (A dry run takes a
  // GENPATH that is not there yet as one without boards.)
  const Directory* gen = Configured(settings_.GenPath, "GENPATH");
  const bool have_gen = gen != nullptr;
  if (!have_gen && !dry_) reporter_.FatalMessage(Concat({kCannotMakeBoard, dir}).view());
  BoardState& state = states_[name.str()];
  if (!state.looked_at) {
    const EntryKind there = have_gen ? gen->Kind(gen->Match(name.view())) : EntryKind::kNone;
    if (there == EntryKind::kLink || there == EntryKind::kOther) {
      Refuse(dir.str(), there, true);
      ++refused_since_commit_;
      return PString();
    }
    if (const Directory* index_dir = Configured(settings_.IndexPath, "INDEXPATH")) {
      for (const PString& file : {Concat({name, ".Dir"}), Concat({name, ".Lck"})}) {
        const EntryKind kind = index_dir->Kind(index_dir->Match(file.view()));
        if (kind != EntryKind::kNone && kind != EntryKind::kFile) {
          Refuse(Join({settings_.IndexPath.view(), file.view()}), kind);
          ++refused_since_commit_;
          return PString();
        }
      }
    }
    state.looked_at = true;
  }

  int cur = list_.FindBoard(name);
  if (cur == 0) {
    if (list_.count() >= kMaxBoards) return no_room(BoardLimit::kBoards);
    CheckBoardMemory(kListReserve,
                     Concat({kNoMemoryForBoards, FormatNumber(list_.count() + 1), " Rubriken"}).view());
  }
  EntryKind found = EntryKind::kNone;
  // A dry run makes no board: one that is not there is an empty one.  The
  // directory stays open for the run's mails.
  const int open_err = have_gen ? KeptBoardDirectory(name, !dry_, &found) : dos::kPathNotFound;
  const Directory& board_dir = state.dir;
  if (open_err != 0 && !(dry_ && found == EntryKind::kNone)) {
    if (found == EntryKind::kLink || found == EntryKind::kOther) {
      // Planted since the look above.
      if (cur == 0) {
        heap_.Give(kBoardEntryBytes);
        board_bytes_held_ -= kBoardEntryBytes;
      }
      Refuse(dir.str(), found, true);
      ++refused_since_commit_;
      return PString();
    }
    reporter_.FatalMessage(Concat({kCannotMakeBoard, dir}).view());
  }
  if (cur == 0) {
    list_.entries.push_back(BoardEntry{name, 0});
    list_.current = list_.count();
    list_.SortBoardList();
  } else {
    list_.current = cur;
  }

  // The lowest number the run's listing of the directory and its own
  // claims leave free, and (look) whose name is free now.
  TakenNumbers& t = board_dir.IsOpen() ? TakenFor(name, board_dir) : taken_[name.str()];
  int n = t.lowest_unknown;
  for (; n <= kMaxMessageFiles; ++n) {
    if (t.taken[static_cast<size_t>(n)]) continue;
    if (!look || !board_dir.IsOpen()) break;
    const PString file = MessageFileName(name, n);
    if (board_dir.Kind(HostNameFromCp437(file.view())) == EntryKind::kNone) break;
    // A file, a directory, a link: taken whatever it is.
    t.taken[static_cast<size_t>(n)] = true;
  }
  t.lowest_unknown = n;
  if (n > kMaxMessageFiles) return no_room(BoardLimit::kMessages);
  list_.Current().mark = 1;
  // A dry run makes no file there: the number is this message's all the same.
  if (dry_) t.taken[static_cast<size_t>(n)] = true;
  last_new_path_ = Concat({settings_.GenPath, name, "\\", MessageFileName(name, n)});
  last_new_board_ = name.str();
  last_new_number_ = n;
  return last_new_path_;
}

void BoardStore::DiscardPending(bool report) {
  SettleLanes();
  std::vector<Pending*> lists{&pending_};
  for (SyncingBatch& b : syncing_) lists.push_back(&b.messages);
  for (Pending* list : lists) {
    for (const auto& m : *list) UnlinkTemp(*m);
    list->clear();
  }
  syncing_.clear();
  written_pending_ = 0;
  for (auto& [name, state] : states_) state.waiting = 0;
  ReleaseRun(report);
}

WorkLanes& BoardStore::Lanes() {
  if (lanes_ == nullptr) {
    lanes_ = std::make_unique<WorkLanes>(filing_threads_ >= 0 ? filing_threads_ : WorkLanes::ThreadsForThisMachine());
  }
  return *lanes_;
}

std::string BoardStore::NewTempName() {
  // A name of the run's own: its holder's stem and a count.
  return Join({kTempPrefix, run_stem_, "-", std::to_string(++temp_serial_)});
}

void BoardStore::UnlinkTemp(const PendingMessage& m) {
  if (!m.made || m.temp_name.empty()) return;
  if (KeptBoardDirectory(m.board, false) == 0) states_[m.board.str()].dir.Unlink(m.temp_name);
}

int BoardStore::MakeTempFile(PendingMessage& m, int* fd) {
  BoardState& state = states_[m.board.str()];
  int err = dos::kFileExists;
  bool reopened = false;
  bool dropped_dirs = false;
  for (int tries = 0; tries < 100 && err != 0; ++tries) {
    m.temp_name = NewTempName();
    err = state.dir.CreateFile(m.temp_name, fd);
    if ((err == dos::kFileNotFound || err == dos::kPathNotFound) && !reopened) {
      // The directory NewMessagePath opened, made again if another run
      // removed the emptied board meanwhile.
      reopened = true;
      SettleLanes();
      state.dir.Close();
      if (int e = KeptBoardDirectory(m.board, true); e != 0) return e;
      continue;
    }
    if (err == dos::kTooManyOpenFiles && !dropped_dirs) {
      dropped_dirs = true;
      SettleLanes();
      for (auto& [other, s] : states_) {
        if (&s != &state) s.dir.Close();
      }
      continue;
    }
    if (err != 0 && err != dos::kFileExists) break;
  }
  if (err == 0) {
    m.made = true;
    state.dir_synced = false;
  }
  return err;
}

namespace {

// Writes a held message's bytes to its new temp file fd and closes it;
// before: the coarse clock read before the file was made.  The file's
// time lies between that and the clock read after the write: when both
// fall into one two-second step of a DOS time, that is its time without
// a look at the file.
void WriteHeldTo(int fd, const std::string& bytes, timespec before, int& error, int64_t& modified) {
  error = WriteAll(fd, bytes.data(), bytes.size());
  timespec after{};
  clock_gettime(CLOCK_REALTIME, &after);
  if (before.tv_sec / 2 == after.tv_sec / 2) {
    modified = static_cast<int64_t>(after.tv_sec);
  } else {
    struct stat st {};
    modified = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_mtime) : static_cast<int64_t>(after.tv_sec);
  }
  if (close(fd) != 0 && errno != EINTR && error == 0) error = DosErrorFromErrno(errno, dos::kWriteError);
}

timespec CoarseNow() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return t;
}

// Boards whose locks a batch holds at once while it names their messages.
constexpr size_t kBoardsNamedAtOnce = 32;

}  // namespace

void BoardStore::WriteHeld(const Directory& dir, PendingMessage& m) {
  const timespec before = CoarseNow();
  int fd = -1;
  const std::string base = m.temp_name;
  int err = dos::kFileExists;
  for (int k = 1; k <= 100 && err == dos::kFileExists; ++k) {
    err = dir.CreateFile(m.temp_name, &fd);
    if (err == dos::kFileExists) m.temp_name = Join({base, ".", std::to_string(k)});
  }
  if (err != 0) {
    m.temp_name = base;
    m.error = err;
    return;
  }
  m.made = true;
  // The bytes are let go by the filer's thread, whose memory they are.
  WriteHeldTo(fd, m.text->bytes, before, m.error, m.modified);
}

int BoardStore::CreateMessageFile(std::string_view path, TextWriter& out) {
  if (dry_) return out.OpenDiscarding();
  if (last_new_path_.empty() || path != last_new_path_.view()) return out.Open(fs_, path);
  // A message begun before and never handed on is given up.
  if (!pending_.empty() && !pending_.back()->written) {
    UnlinkTemp(*pending_.back());
    pending_.pop_back();
  }
  const PString name(last_new_board_);
  if (int err = HoldRun(); err != 0) return err;
  // The directory NewMessagePath opened, made again if another run
  // removed the emptied board meanwhile.
  if (int err = KeptBoardDirectory(name, true); err != 0) {
    ReleaseRun();
    return err;
  }
  BoardState& state = states_[name.str()];
  if (state.lane == 0) state.lane = ++lanes_given_;
  auto p = std::make_unique<PendingMessage>();
  p->path = last_new_path_;
  p->board = name;
  p->number = last_new_number_;
  p->temp_name = NewTempName();
  // Held in memory until the filer closes it; a lane writes it with one
  // write.  A message too long to hold gets its temp file at once.
  p->text = std::make_shared<WrittenText>();
  out.Hold(p->text, kMessageHeld, [this]() {
    int fd = -1;
    const int err = MakeTempFile(*pending_.back(), &fd);
    return err != 0 ? -err : fd;
  });
  // The number is this run's until the message is filed: the next
  // message of the board is given the next one.
  TakenFor(name, state.dir).taken[static_cast<size_t>(p->number)] = true;
  state.dir_synced = false;
  pending_.push_back(std::move(p));
  return dos::kOk;
}

void BoardStore::RecognizePending(PendingMessage& m) {
  if (m.text != nullptr && m.text->whole) {
    // Not written yet: the time is the file's once it is (a recognised
    // header takes it then).
    m.timed = RecognizeBytes(m.text->bytes, 0, m.record) >= 0;
  } else if (KeptBoardDirectory(m.board, false) == 0) {
    RegularFile f;
    if (f.Open(states_[m.board.str()].dir, m.temp_name, RegularFile::Mode::kRead) == 0) RecognizeOpenFile(f, m.record);
    m.text.reset();
  }
}

bool BoardStore::AppendIndexRecord(std::string_view path) {
  if (dry_) return true;
  // The message just written is the last one begun.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    PendingMessage& m = **it;
    if (m.written || path != m.path.view()) continue;
    RecognizePending(m);
    m.record.mark = 1;
    m.written = true;
    BoardState& state = states_[m.board.str()];
    if (!m.made) {
      const Directory& dir = state.dir;
      Lanes().Post(state.lane, [&dir, &m] { WriteHeld(dir, m); });
    }
    const int board_waiting = ++state.waiting;
    if (board_waiting >= kFilingBatch || ++written_pending_ >= kFilingWaiting) FileBatch();
    return true;
  }
  FilePending();

  // A file written at its final name by other means: its record only.
  size_t sep = path.size();
  while (sep > 0 && path[sep - 1] != '\\' && path[sep - 1] != '/') --sep;
  std::string_view file = path.substr(sep);
  std::string_view dir = path.substr(0, sep == 0 ? 0 : sep - 1);
  size_t dsep = dir.size();
  while (dsep > 0 && dir[dsep - 1] != '\\' && dir[dsep - 1] != '/') --dsep;
  const PString board = SafeBoardName(dir.substr(dsep));

  BoardLock lock;
  if (!LockBoard(board, lock, file)) {
    ++refused_since_commit_;
    return false;
  }
  IndexRecord r;
  r.file_name = PString(file, kIndexFileNameCapacity);
  // RecognizeHeader reads from the current board: the path's board.
  {
    Directory board_dir;
    if (int err = OpenBoardDirectory(board, false, board_dir); err != 0) RunTimeError(err);
    RegularFile f;
    if (int err = f.Open(board_dir, board_dir.Match(r.file_name.view()), RegularFile::Mode::kRead); err != 0) {
      RunTimeError(err);
    }
    RecognizeOpenFile(f, r);
  }
  r.mark = 1;
  RegularFile index;
  if (!OpenIndexToAppend(board, index)) {
    ++refused_since_commit_;
    return false;
  }
  AppendRecords(board, index, EncodedRecord(r));
  return true;
}

void BoardStore::FilePending() {
  FileBatch();
  NameSynced(0);
}

void BoardStore::FileBatch() {
  // One pass: erasing each one from the front would move the rest each time.
  Pending batch;
  Pending still;
  for (auto& m : pending_) (m->written ? batch : still).push_back(std::move(m));
  pending_ = std::move(still);
  written_pending_ = 0;
  for (auto& [name, state] : states_) state.waiting = 0;
  uint64_t ticket = 0;
  try {
    // The batches before go first: a board's messages keep their order.
    NameSynced(1);
    if (batch.empty()) return;
    SettleLanes();
    // What a lane could not write: a temp file whose name was taken, a
    // board directory removed meanwhile (made again), no descriptor left
    // (the kept directories give theirs).
    for (auto& m : batch) {
      if (m->made || m->text == nullptr) {
        if (m->error != 0) RunTimeError(m->error);
        m->text.reset();
        continue;
      }
      if (m->error != dos::kFileExists && m->error != dos::kFileNotFound && m->error != dos::kPathNotFound &&
          m->error != dos::kTooManyOpenFiles) {
        RunTimeError(m->error);
      }
      m->error = 0;
      const timespec before = CoarseNow();
      int fd = -1;
      if (int err = MakeTempFile(*m, &fd); err != 0) RunTimeError(err);
      WriteHeldTo(fd, m->text->bytes, before, m->error, m->modified);
      if (m->error != 0) RunTimeError(m->error);
      m->text.reset();
    }
    // The mails are on disk before they get names that lists and indexes
    // see: one sync of each file system they lie on for the whole batch.
    const bool beside = lanes_ != nullptr && lanes_->threads() > 0;
    std::vector<SyncBeside::FileSystemAt> file_systems;
    std::vector<uint64_t> devices;
    for (auto& m : batch) {
      if (KeptBoardDirectory(m->board, false) != 0) continue;  // gone: the rename tells
      const BoardState& state = states_[m->board.str()];
      if (std::find(devices.begin(), devices.end(), state.device) != devices.end()) continue;
      devices.push_back(state.device);
      if (beside) {
        file_systems.emplace_back(state.device, state.dir.host_path());
      } else if (int err = state.dir.SyncFileSystem(); err != 0) {
        RunTimeError(err);
      }
    }
    if (beside) {
      if (syncer_ == nullptr) syncer_ = std::make_unique<SyncBeside>();
      ticket = syncer_->Ask(file_systems);
    }
  } catch (const ProgramEnd&) {
    // Ending here: this batch's temp files go (the lanes may still be
    // making them).
    SettleLanes();
    for (const auto& m : batch) UnlinkTemp(*m);
    throw;
  }
  // Synced beside the caller, who cuts the next batches meanwhile; named
  // once synced (or when everything must be filed).
  syncing_.push_back(SyncingBatch{std::move(batch), ticket});
  if (ticket == 0) NameSynced(0);
}

void BoardStore::NameSynced(size_t keep) {
  while (!syncing_.empty()) {
    const uint64_t ticket = syncing_.front().ticket;
    if (ticket != 0 && syncing_.size() <= keep && !syncer_->Done(ticket)) break;
    const int err = ticket != 0 ? syncer_->WaitFor(ticket) : dos::kOk;
    Pending batch = std::move(syncing_.front().messages);
    syncing_.pop_front();
    NameBatch(batch, err);
  }
}

void BoardStore::NameBatch(Pending& batch, int sync_error) {
  try {
    if (sync_error != 0) RunTimeError(sync_error);
    // The batch's messages board by board (each board's in the order they
    // came), the boards in the order of their names, a group of them at a
    // time, each group's locks taken in that order and given up before the
    // next group's: runs that name batches at the same time cannot wait
    // for each other in a circle.
    std::vector<std::pair<PString, std::vector<PendingMessage*>>> boards;
    for (const auto& m : batch) {
      if (m->temp_name.empty()) continue;
      auto it = std::find_if(boards.begin(), boards.end(), [&](const auto& b) { return b.first == m->board; });
      if (it == boards.end()) it = boards.insert(boards.end(), {m->board, {}});
      it->second.push_back(m.get());
    }
    std::sort(boards.begin(), boards.end(), [](const auto& a, const auto& b) { return a.first.view() < b.first.view(); });
    struct Slot {
      Directory dir;
      BoardLock lock;
      RegularFile index;
      bool open = false;
    };
    for (size_t first = 0; first < boards.size(); first += kBoardsNamedAtOnce) {
      const size_t last = std::min(boards.size(), first + kBoardsNamedAtOnce);
      std::vector<Slot> slots(last - first);
      for (size_t i = first; i < last; ++i) {
        Slot& slot = slots[i - first];
        const PString& board = boards[i].first;
        // A board directory gone meanwhile took the messages with it; one
        // that became a link or device is named.
        EntryKind found = EntryKind::kNone;
        const int dir_err = OpenBoardDirectory(board, false, slot.dir, &found);
        if (found == EntryKind::kLink || found == EntryKind::kOther) {
          Refuse(Join({settings_.GenPath.view(), board.view()}), found, true);
        } else if (dir_err != 0 && dir_err != dos::kPathNotFound) {
          RunTimeError(dir_err);
        }
        slot.open = dir_err == 0 && LockBoard(board, slot.lock) && OpenIndexToAppend(board, slot.index);
        if (!slot.open) continue;
        // Each message under the number it was given, in its board's lane.
        const size_t lane = states_[board.str()].lane;
        const Directory* dir = &slot.dir;
        for (PendingMessage* msg : boards[i].second) {
          msg->error = dos::kOk;
          msg->taken = false;
          msg->final_name = HostNameFromCp437(MessageFileName(board, msg->number).view());
          Lanes().Post(lane, [dir, msg] { msg->error = dir->RenameNoReplace(msg->temp_name, msg->final_name, &msg->taken); });
        }
      }
      SettleLanes();
      for (size_t i = first; i < last; ++i) {
        Slot& slot = slots[i - first];
        const PString& board = boards[i].first;
        TakenNumbers& t = TakenFor(board, slot.dir);
        std::string records;
        for (PendingMessage* msg : boards[i].second) {
          PendingMessage& m = *msg;
          if (!slot.open) {
            if (slot.dir.IsOpen()) slot.dir.Unlink(m.temp_name);
            m.temp_name.clear();
            ++refused_since_commit_;
            continue;
          }
          // The number NewMessagePath found free, else the next one no
          // other run has taken meanwhile.
          int n = m.number;
          int err = m.error;
          bool taken = m.taken;
          while (taken) {
            t.taken[static_cast<size_t>(n)] = true;
            ++n;
            while (n <= kMaxMessageFiles && t.taken[static_cast<size_t>(n)]) ++n;
            if (n > kMaxMessageFiles) reporter_.FatalMessage(BoardLimitText(BoardLimit::kMessages, board.view()).view());
            err = slot.dir.RenameNoReplace(m.temp_name, HostNameFromCp437(MessageFileName(board, n).view()), &taken);
          }
          if (err == 0) t.taken[static_cast<size_t>(n)] = true;
          m.temp_name.clear();
          // A temp file removed by another hand: that mail is not filed
          // (its input stays).
          if (err == dos::kFileNotFound) {
            ++refused_since_commit_;
            continue;
          }
          if (err != 0) RunTimeError(err);
          m.record.file_name = MessageFileName(board, n);
          if (m.timed && m.modified >= 0) m.record.file_time = PackDosTime(m.modified);
          records += EncodedRecord(m.record);
        }
        if (!records.empty()) {
          states_[board.str()].dir_synced = false;
          AppendRecords(board, slot.index, records);
        }
      }
    }
  } catch (const ProgramEnd&) {
    // Ending here: no temp file is left behind (a message named already
    // stays, for the next run to adopt).
    SettleLanes();
    for (const auto& m : batch) UnlinkTemp(*m);
    throw;
  }
}

bool BoardStore::MakeDurable() {
  if (dry_) {
    // Nothing was written; what would have been refused was.
    const bool all_filed = refused_since_commit_ == 0;
    refused_since_commit_ = 0;
    return all_filed;
  }
  FilePending();
  // A message still being written is not filed.
  if (!pending_.empty()) {
    refused_since_commit_ += static_cast<int>(pending_.size());
    DiscardPending(true);
  }
  Directory index_dir;
  Directory gen;
  for (auto& [name, state] : states_) {
    if (state.index_synced && state.dir_synced) continue;
    const PString board(name);
    if (!state.index_synced) {
      // Its directory is synced as well: the record may have made the file.
      indexpath_synced_ = false;
      if (!index_dir.IsOpen()) {
        if (int err = OpenConfigured(settings_.IndexPath, "INDEXPATH", index_dir); err != 0) RunTimeError(err);
      }
      RegularFile index;
      const int err =
          index.Open(index_dir, index_dir.Match(Concat({board, ".Dir"}).view()), RegularFile::Mode::kRead);
      if (err == 0) {
        if (int e = index.Sync(); e != 0) RunTimeError(e);
      } else if (err != dos::kFileNotFound && index.refused() == EntryKind::kNone) {
        RunTimeError(err);
      }
      state.index_synced = true;
    }
    if (!state.dir_synced) {
      Directory board_dir;
      if (OpenBoardDirectory(board, false, board_dir) == 0) {
        if (int e = board_dir.Sync(); e != 0) RunTimeError(e);
      }
      state.dir_synced = true;
    }
  }
  if (!genpath_synced_) {
    if (OpenConfigured(settings_.GenPath, "GENPATH", gen) == 0) {
      if (int e = gen.Sync(); e != 0) RunTimeError(e);
    }
    genpath_synced_ = true;
  }
  if (!indexpath_synced_) {
    if (!index_dir.IsOpen()) OpenConfigured(settings_.IndexPath, "INDEXPATH", index_dir);
    if (index_dir.IsOpen()) {
      if (int e = index_dir.Sync(); e != 0) RunTimeError(e);
    }
    indexpath_synced_ = true;
  }
  ReleaseRun(true);
  const bool all_filed = refused_since_commit_ == 0;
  refused_since_commit_ = 0;
  return all_filed;
}

// ---- header recognition ---------------------------------------------------------

int BoardStore::RecognizeOpenFile(const RegularFile& f, IndexRecord& record) {
  RegularFileSource source(f);
  return RecognizeHeaderLines(FirstLines(source), definitions_, months_, scanner_, f.Size(), f.DosTime(), record,
                              &headers_);
}

int BoardStore::RecognizeBytes(std::string_view bytes, uint32_t dos_time, IndexRecord& record) {
  MemorySource source(bytes);
  return RecognizeHeaderLines(FirstLines(source), definitions_, months_, scanner_, static_cast<int64_t>(bytes.size()),
                              dos_time, record, &headers_);
}

int BoardStore::RecognizeHeader(IndexRecord& record) {
  PString name;
  if (list_.current >= 1 && list_.current <= list_.count()) name = list_.Current().name;
  Directory board_dir;
  if (int err = OpenBoardDirectory(name, false, board_dir); err != 0) RunTimeError(err);
  RegularFile f;
  if (int err = f.Open(board_dir, board_dir.Match(record.file_name.view()), RegularFile::Mode::kRead); err != 0) {
    // A link or device in a message file's place is not read.
    if (f.refused() != EntryKind::kNone) return -1;
    RunTimeError(err);
  }
  return RecognizeOpenFile(f, record);
}

}  // namespace velk
