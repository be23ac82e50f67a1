// The board store: the board list with its overview file VELK.RUB, the
// index table of one board with its file <board>.Dir, the message files
// <board>.NNN, and the recognition of a stored message's header.
//
// Words used here.  A board's directory is GenPath + name; its message
// files are GenPath + name + "\" + name + "." + NNN (001..999); its index
// file is IndexPath + name + ".Dir".  The "current board" is the board list's
// current entry; the index, header and filing operations work on it.
//
// Board names.  A name that comes from outside (a mail header, a typed
// answer) is made safe before it forms a path (SafeBoardName): upper-cased,
// every character that a DOS name cannot hold or that could leave the
// directory (separators, drive colon, dot, wildcards, blanks, control
// characters, quotes, "%") replaced by "_", then cut to 8.  Directories
// below GenPath are boards when their names have that form already (lower
// case is upper-cased); others (longer than 8, with a dot, ...) are no
// boards and are left alone.
//
// Limits.  At most 200 boards and 999 message files a board: the 201st
// board and the 1000th message file end the program with a fatal message
// instead of overwriting anything, unless the caller asks to be told
// (NewMessagePath with a BoardLimit: filing sets such a mail aside).  An
// index table holds at most 10000
// records; a longer index file shows its first 10000 (the table says how
// many it left on disk) and keeps the rest when the table is written back.
// A GENPATH or INDEXPATH whose paths VELK or the host cannot hold ends the
// program with a message naming the key; no path is ever cut.
//
// Files.  Everything below GENPATH and INDEXPATH is reached through open
// directories, never through a symbolic link (platform/store_files.h): a
// link, directory, device or FIFO where a board directory, an index file,
// VELK.RUB or a message file should be is named in a message once and left
// alone; a mail for such a board is not filed (the run goes on, and
// MakeDurable tells the filer to keep its input).
//
// Several runs at once (cron filing while the operator browses).  Each
// board has a lock file IndexPath + name + ".Lck", held (flock) while a
// message file is made, a number claimed and its record appended, and
// while the message list writes its index back.  A message is held in
// memory while the filer writes it and reaches a hidden temp file
// ".velk-new-<run>-<n>" in the board directory with one write, made by
// one of a few threads beside the filer (WorkLanes: one lane a board, so
// a board's files are made and named in order); its record comes from
// those bytes, its size and time known without a look at the file.
// <run> names the run's holder GenPath + ".velk-run-<run>" (<run>: the
// process number, and a count when that name is taken), which the run
// keeps locked while it has temp files, so no other run takes them for
// left behind.  Once synced (a batch of them by one sync of the file
// system) a message is claimed under its number by a rename that never
// replaces anything: a number another run took meanwhile moves it on to
// the next.  The numbers free come from one listing of the board
// directory a run.  Index records are appended (O_APPEND) after the last
// whole record, a board's records of a batch with one write under one
// lock.  The first time a run takes a board's lock it removes temp files
// that no live run holds (older than 10 s, neither locked themselves nor
// of a run whose holder is locked) and adopts message files that have no
// record (their records appended, marked): what a crash between the two
// steps left.  Writing the index back re-reads it under the lock: records
// other runs appended since it was loaded, and records the table did not
// hold, are kept after the table's own (a file another list replaced
// meanwhile gives the records of the messages that still exist).
// VELK.RUB is written under the lock IndexPath + "VELK.RUB.Lck": boards
// another run added are kept, and a mark this run did not change takes
// the value on disk.
//
// Durability.  Each message file is synced before it is claimed (a batch
// of them by one sync of their file system, which runs beside the filer
// while it cuts the next batches — asks made while a sync runs share the
// next one; a batch is named once synced, at the latest when the batch
// after the next is taken, its boards locked a group at a time in the
// order of their names, so runs naming at once never wait for each other
// in a circle); MakeDurable files the waiting messages, syncs the index
// files appended to and the directories changed since the last call, and
// is what a filer calls before it deletes an input.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/definitions.h"
#include "config/settings.h"
#include "boards/board_list.h"
#include "boards/header_recognition.h"
#include "boards/index_record.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/pstring.h"
#include "platform/reporter.h"
#include "platform/store_files.h"
#include "platform/work_lanes.h"
#include "text/scanner.h"

namespace velk {

inline constexpr int kMaxMessageFiles = 999;
inline constexpr int kMaxIndexRecords = 10000;
/// RebuildIndex stops below the table's size, as it always has.
inline constexpr int kMaxRebuiltRecords = 9999;
/// Messages of one board written before one sync of the file system
/// covers them all (and the board's records are appended with one write).
inline constexpr int kFilingBatch = 500;
/// Messages of all boards that wait at most (each board's records of a
/// batch are appended under one lock: the more boards, the more mails a
/// batch takes).
inline constexpr int kFilingWaiting = 4000;
/// A message up to this size is held whole while it is written and goes
/// to its file with one write; a longer one is written as it comes.
inline constexpr size_t kMessageHeld = 1 << 20;

/// The records of the current board's index, as the message list uses them.
struct IndexTable {
  /// Number of records.  After WriteIndex or FreeIndex the records are
  /// released but count keeps its value until the table is filled again.
  int count = 0;
  int32_t total_size = 0;
  int marked_count = 0;
  /// Records of the index file beyond what the table holds (left on disk,
  /// kept when the table is written back).
  int not_loaded = 0;
  IndexRecords records;  // records[0 .. count-1] while loaded
  /// The message list's horizontal scroll position (first column 1); set
  /// back to 1 by LoadIndex.
  int scroll_column = 1;
};

/// An outside name made into a board name of at most 8 characters that
/// stays inside GenPath (see the file comment).  May be empty.
PString SafeBoardName(std::string_view name);

/// "NNN": n right-aligned in three places with leading zeros.
PString MessageNumberText(int n);
/// "<board>.NNN": the name of board's message file number n.
PString MessageFileName(const PString& board, int n);

/// Which limit keeps a board from taking another message.
enum class BoardLimit {
  kNone,
  kBoards,    // the board is new and the list holds 200 boards
  kMessages,  // every message number 001..999 of the board is taken
};

/// The fatal text of a limit: "zu viele Rubriken!  200 maximal!", "zu viele
/// Nachrichten in Rubrik <board>!  999 maximal!" (empty for kNone).
PString BoardLimitText(BoardLimit limit, std::string_view board);

class BoardStore {
 public:
  BoardStore(FileSystem& fs, const Settings& settings, const Definitions& definitions,
             const MonthNames& months, const Scanner& scanner, HeapAccount& heap, Reporter& reporter);
  ~BoardStore();
  BoardStore(const BoardStore&) = delete;
  BoardStore& operator=(const BoardStore&) = delete;

  BoardList& list() { return list_; }
  const BoardList& list() const { return list_; }
  IndexTable& index() { return index_; }
  const IndexTable& index() const { return index_; }

  // ---- the board list and VELK.RUB ----------------------------------------

  /// Builds the list from the directories below GenPath (at most 200, in
  /// listing order) and the marks in VELK.RUB; current := 0.  Also forgets
  /// the message numbers remembered as taken, and gives up messages still
  /// waiting to be filed (a run cut short left them).
  void LoadBoardList();
  /// Sorts by name; current stays on its board.
  void SortBoardList() { list_.SortBoardList(); }
  /// Writes VELK.RUB from the list (atomically), or deletes it when the
  /// list is empty.
  void SaveBoardList();
  int FindBoard(std::string_view name) const { return list_.FindBoard(name); }
  /// Removes board i from the list (its directory and files are the
  /// caller's business).
  void RemoveBoard(int i);

  // ---- paths of the current board -----------------------------------------

  /// GenPath + name: the current board's directory (no trailing "\").
  PString BoardDirectory() const;
  /// IndexPath + name + ".Dir".
  PString IndexFilePath() const;
  /// IndexPath + "VELK.RUB".
  PString BoardFilePath() const;

  // ---- message files and the index ---------------------------------------

  /// The path of a message file of board (made safe) that does not exist
  /// yet: the lowest free number.  Makes the board current, creating its
  /// directory and entry when it is new, and marks it.  The file itself is
  /// not created.  Gives the empty text when the board cannot take mail
  /// (a link or device where its directory or index file should be: named
  /// in a message).  A board that cannot take another message ends the
  /// program with the limit's fatal message; with `full` given it gives
  /// the empty text instead, tells the limit there and leaves the board
  /// list as it was, but for the current board.
  PString NewMessagePath(std::string_view board, BoardLimit* full = nullptr);
  /// NewMessagePath for a message CreateMessageFile writes and
  /// AppendIndexRecord files, which never takes a name that is there: the
  /// number is the lowest one free by what the run knows (its listing of
  /// the board directory and the numbers it gave), without a look at the
  /// name.  A name taken meanwhile moves the message on when it is filed.
  PString NextMessagePath(std::string_view board, BoardLimit* full = nullptr);
  /// Creates the message file NewMessagePath named, for writing: a hidden
  /// temp file in the board directory until AppendIndexRecord claims it.
  /// Another path is created as it is (TextWriter::Open).  Returns the DOS
  /// error number.
  int CreateMessageFile(std::string_view path, TextWriter& out);
  /// Files the message just written at path (as NewMessagePath gave it):
  /// its record, marked, goes to the end of the board's index.  The
  /// message waits with others (up to a batch of them) under its temp
  /// name; then one sync covers them all, and each is claimed under its
  /// number (the next free one when another run took it meanwhile) with
  /// its record appended.  Whatever reads or writes back an index, and
  /// MakeDurable, files the waiting ones first.  False when the board
  /// refused the message.
  bool AppendIndexRecord(std::string_view path);
  /// Files the waiting messages and makes everything filed since the last
  /// call durable: the index files and directories it changed are synced.
  /// True when every message given to AppendIndexRecord since then was
  /// filed (none refused, none left half written).  A failing sync ends
  /// the program with a run-time error.
  bool MakeDurable();
  /// Fills the table from the index file, or rebuilds it from the
  /// directory when the file cannot be opened.
  void LoadIndex(std::string_view index_path);
  /// Fills the table from the message files of the current board.
  void RebuildIndex();
  /// For readers that go through many boards (search, export): makes
  /// board i current and fills the table as LoadIndex does, but gives
  /// false, with an empty table, for a board that has neither an index
  /// file nor message files, where the message list ends the program.
  bool LoadBoardIndex(int i);
  /// Opens board i's directory for reading its message files (readers of
  /// many boards: search, export); no link is followed.  DOS error number.
  int OpenBoardFiles(int i, Directory& out);
  /// Writes the table back (atomically, under the board's lock) with the
  /// records the file holds beyond the table's and those appended since it
  /// was loaded, and releases the records; count 0 leaves the file as it
  /// is, and so does a table that is still what the file gave it (records
  /// appended since are in the file already).
  void WriteIndex(std::string_view index_path);
  /// What became of a board whose last indexed message the list deleted.
  enum class EmptiedBoard { kRecordsRemain, kIndexRemoved, kBoardRemoved };
  /// After the list deleted board i's last indexed message (the table is
  /// empty): under the board's lock, the index keeps the records appended
  /// since it was loaded or left on disk, or is removed when there are
  /// none; the directory is removed when nothing is left in it (its leftover
  /// temp files go first).  The board's entry is the caller's business.
  EmptiedBoard CloseEmptiedBoard(int i);
  /// Releases the records without writing.
  void FreeIndex();
  /// Forgets the message numbers a run has found taken (after messages
  /// were deleted, for instance); the waiting messages are filed first.
  void ForgetTakenNumbers() {
    FilePending();
    taken_.clear();
  }

  /// A dry run ("velk X /EXPLAIN"): nothing below GenPath and IndexPath is
  /// made, written, locked, swept or removed, while every answer stays what
  /// a real run would give.  NewMessagePath names the file each message
  /// would get (a board or a GenPath not there yet counts as empty, and a
  /// name given counts as taken for the rest of the run), and changes the
  /// list in memory only; CreateMessageFile opens a writer that keeps
  /// nothing; AppendIndexRecord files nothing and says it did;
  /// MakeDurable syncs nothing; SaveBoardList writes nothing.
  void SetDryRun(bool dry) { dry_ = dry; }
  /// How many threads beside the caller's write and name the message
  /// files of a run (WorkLanes::ThreadsForThisMachine unless set; 0: all
  /// in the caller, in the order of the calls).  Takes effect before a
  /// run's first message.
  void SetFilingThreads(int threads) { filing_threads_ = threads; }
  bool dry_run() const { return dry_; }

  // ---- header recognition --------------------------------------------------

  /// Reads the first ten lines of the current board's message file named
  /// by record.file_name and fills the record from the first applying
  /// header definition (see header_recognition.h); an unrecognised message
  /// leaves the record as it came.  Returns the definition's index or -1.
  int RecognizeHeader(IndexRecord& record);

 private:
  // What a run remembers of a board's message numbers: which numbers were
  // found or made taken.
  struct TakenNumbers {
    std::array<bool, kMaxMessageFiles + 1> taken{};
    int lowest_unknown = 1;  // every number below is taken
  };
  // What the run knows of a board beyond its numbers (kept for the run).
  struct BoardState {
    bool swept = false;        // leftovers removed, orphans adopted
    bool looked_at = false;    // no link or device found at its names
    bool index_synced = true;  // nothing appended since the last commit
    bool dir_synced = true;    // no entry changed since the last commit
    Directory dir;             // the board directory, open for the run's mails
    uint64_t device = 0;       // of dir's file system
    int waiting = 0;           // messages handed to AppendIndexRecord, not filed yet
    size_t lane = 0;           // where its files are written and named
  };
  // A message on its way: held while the filer writes it, then written to
  // its temp file (by a lane), synced with its batch and named.  What a
  // lane does to it is read only after the lanes were waited for.
  struct PendingMessage {
    PString path;  // as NewMessagePath gave it
    PString board;
    int number = 0;
    std::string temp_name;  // host name in the board directory; empty once named
    std::string final_name;  // host name it is first tried under
    std::shared_ptr<WrittenText> text;  // what the filer writes, until it is on disk
    bool written = false;   // handed to AppendIndexRecord
    bool made = false;      // its temp file exists
    bool timed = false;     // its record takes the temp file's time
    int error = 0;          // of the lane's write or rename (DOS error)
    bool taken = false;     // the rename found its number taken
    int64_t modified = -1;  // the temp file's modification time, once written
    IndexRecord record;     // its record then, but for the file name
  };
  using Pending = std::vector<std::unique_ptr<PendingMessage>>;
  // The index file the table was loaded from, as it was then.
  struct IndexSnapshot {
    bool valid = false;
    std::string path;        // the index path it was loaded by
    FileIdentity identity;   // zeros when there was no file
    int64_t disk_records = 0;
    int64_t loaded = 0;      // records the table took from the file
    bool refused = false;    // not a regular file: never written
    bool whole_records = false;  // the file's size was a whole number of records
  };
  // A board's lock file, locked while this lives.
  struct BoardLock {
    RegularFile file;
  };

  void CheckBoardMemory(int64_t reserve, std::string_view text);
  // NewMessagePath; look: whether the number's name is looked at.
  PString MessagePath(std::string_view board, BoardLimit* full, bool look);
  void ReleaseIndexRecords();
  // LoadIndex's reading of the file; false (nothing read) when it cannot
  // be opened.
  bool ReadIndexFile(std::string_view index_path);
  // RebuildIndex without its end for an empty board.
  void RebuildRecords();
  // Counts the record just appended to the table (count, size, marks).
  void CountLastRecord();
  TakenNumbers& TakenFor(const PString& name, const Directory& board_dir);

  // A configured directory (GenPath, IndexPath) opened; a path the host or
  // VELK's own paths cannot hold ends the program naming the key.
  int OpenConfigured(const PString& dos_dir, std::string_view key, Directory& out);
  // The same directory, opened once a run (null when it cannot be opened;
  // *err tells why).
  const Directory* Configured(const PString& dos_dir, std::string_view key, int* err = nullptr);
  // The board's directory as the run keeps it open (OpenBoardDirectory
  // the first time); closes the others kept when descriptors run short.
  int KeptBoardDirectory(const PString& name, bool make, EntryKind* found = nullptr);
  // The run's holder file in GenPath, made and locked before its first
  // temp file; removed when no message waits.
  int HoldRun();
  // report: a failure to remove it is a run-time error.
  void ReleaseRun(bool report = false);
  // IndexPath as the run keeps it open, looked up again after err 2 (a
  // name could not be made in it: it is gone).
  const Directory& IndexDirectoryOr(int err);
  // Whether the run whose holder stem is `stem` still holds it.
  bool RunIsLive(std::string_view stem);
  // The board's directory below GenPath; made when missing and asked to.
  // 5 for something other than a directory there (*found tells what).
  int OpenBoardDirectory(const PString& name, bool make, Directory& out, EntryKind* found = nullptr,
                         const Directory* gen_open = nullptr);
  // Names what stands where a store file or directory should be, once.
  void Refuse(const std::string& dos_path, EntryKind kind, bool directory_expected = false);
  // Takes the board's lock (sweeping the board the first time in the run;
  // the message file `filing`, about to get its record, is no orphan).
  // False when the lock file itself is refused.
  bool LockBoard(const PString& name, BoardLock& lock, std::string_view filing = {});
  void Sweep(const PString& name, bool adopt, std::string_view filing = {});
  // The board's index file opened for appending (made when missing);
  // false when something else stands at its name (named).
  bool OpenIndexToAppend(const PString& board, RegularFile& index);
  // Appends whole records after the last whole record of such a file.
  void AppendRecords(const PString& board, RegularFile& index, std::string_view records);
  // Gives up the waiting messages (report: as ReleaseRun).
  void DiscardPending(bool report = false);
  // Files the messages handed to AppendIndexRecord that are waiting, all
  // of them before it returns.
  void FilePending();
  // Takes the messages handed to AppendIndexRecord into a batch: once
  // their temp files are written, a sync of their file systems is asked
  // for (beside the caller with lanes, so the next batch is cut
  // meanwhile); the batches before are named once synced, and the one
  // before the one before waits for its sync.
  void FileBatch();
  // Names the batches whose syncs were asked for, oldest first: those
  // synced, and while more than `keep` wait, the oldest of them when its
  // sync is done.
  void NameSynced(size_t keep);
  // Names a synced batch and appends its records: board by board under
  // their locks, the renames in the lanes.  sync_error: of its sync.
  void NameBatch(Pending& batch, int sync_error);
  // A temp file name of the run's own, not given before.
  std::string NewTempName();
  // Removes a message's temp file, if it made one that is not named yet.
  void UnlinkTemp(const PendingMessage& m);
  // Makes a held message's temp file (a fresh name when one is taken,
  // the board directory again when it is gone); DOS error number.
  int MakeTempFile(PendingMessage& m, int* fd);
  // Writes a held message to its temp file (in a lane).
  static void WriteHeld(const Directory& dir, PendingMessage& m);
  // The lanes of the run, made with the first message.
  WorkLanes& Lanes();
  // Waits until no lane touches a message or a kept directory.
  void SettleLanes() {
    if (lanes_ != nullptr) lanes_->Wait();
  }
  // Reads the lines of an open message file and fills record.
  int RecognizeOpenFile(const RegularFile& f, IndexRecord& record);
  // The same for a message's bytes, written at dos_time.
  int RecognizeBytes(std::string_view bytes, uint32_t dos_time, IndexRecord& record);
  // Fills a waiting message's record: from its bytes, or from its temp
  // file when it was too long to hold.
  void RecognizePending(PendingMessage& m);
  // The bytes to write back for the index file at host_name in dir: the
  // table's first table_records records merged with what the file holds
  // now (see the file comment).
  std::string MergedIndex(const Directory& index_dir, const std::string& host_name, const PString& board,
                          std::string_view index_path, size_t table_records);

  FileSystem& fs_;
  const Settings& settings_;
  const Definitions& definitions_;
  const MonthNames& months_;
  const Scanner& scanner_;
  HeaderIndex headers_{definitions_, scanner_};  // for recognising the messages filed
  HeapAccount& heap_;
  Reporter& reporter_;
  BoardList list_;
  IndexTable index_;
  int64_t board_bytes_held_ = 0;
  int64_t index_bytes_held_ = 0;
  std::map<std::string, TakenNumbers> taken_;
  std::map<std::string, BoardState> states_;
  std::map<std::string, uint8_t> loaded_marks_;  // VELK.RUB's marks as loaded
  std::vector<std::string> refused_paths_;       // named already
  std::map<std::string, Directory> configured_;  // DOS directory -> opened for the run
  Pending pending_;  // in the order they came
  // A batch whose sync was asked for (its ticket), not named yet.
  struct SyncingBatch {
    Pending messages;
    uint64_t ticket = 0;
  };
  std::deque<SyncingBatch> syncing_;  // oldest first
  std::unique_ptr<SyncBeside> syncer_;  // with lanes
  std::unique_ptr<WorkLanes> lanes_;
  int filing_threads_ = -1;
  size_t lanes_given_ = 0;
  int written_pending_ = 0;              // of pending_, handed to AppendIndexRecord
  IndexSnapshot snapshot_;
  bool genpath_synced_ = true;
  bool indexpath_synced_ = true;
  int refused_since_commit_ = 0;
  bool dry_ = false;
  int temp_serial_ = 0;
  std::string pid_text_;  // this process's number, in temp file names
  RegularFile run_holder_;  // GenPath + ".velk-run-" + run_stem_, locked
  std::string run_holder_name_;
  std::string run_stem_;
  PString last_new_path_;
  std::string last_new_board_;
  int last_new_number_ = 0;
};

}  // namespace velk
