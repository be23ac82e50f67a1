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
// (NewMessagePath with a BoardLimit: filing sets such a mail aside).  An index table holds at most 10000
// records; the rest of a longer index file is not read.
//
// Files.  VELK.RUB and <board>.Dir are replaced atomically (a temp file
// renamed over the old one).  A new record is appended at the end of the
// last whole record of the index file, so a torn last record of an earlier
// crash is overwritten instead of shifting every record after it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/definitions.h"
#include "app/settings.h"
#include "boards/board_list.h"
#include "boards/header_recognition.h"
#include "boards/index_record.h"
#include "platform/files.h"
#include "platform/pstring.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace velk {

inline constexpr int kMaxMessageFiles = 999;
inline constexpr int kMaxIndexRecords = 10000;
/// RebuildIndex stops below the table's size, as it always has.
inline constexpr int kMaxRebuiltRecords = 9999;

/// The records of the current board's index, as the message list uses them.
struct IndexTable {
  /// Number of records.  After WriteIndex or FreeIndex the records are
  /// released but count keeps its value until the table is filled again.
  int count = 0;
  int32_t total_size = 0;
  int marked_count = 0;
  std::vector<IndexRecord> records;  // records[0 .. count-1] while loaded
  /// The message list's horizontal scroll position (first column 1); set
  /// back to 1 by LoadIndex.
  int scroll_column = 1;
};

/// An outside name made into a board name of at most 8 characters that
/// stays inside GenPath (see the file comment).  May be empty.
PString SafeBoardName(std::string_view name);

/// "NNN": n right-aligned in three places with leading zeros.
PString MessageNumberText(int n);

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
             const MonthNames& months, const Scanner& scanner, UiKit& ui);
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
  /// the message numbers remembered as taken.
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
  /// not created.  A board that cannot take another message ends the
  /// program with the limit's fatal message; with `full` given it gives
  /// the empty text instead, tells the limit there and leaves the board
  /// list as it was, but for the current board.
  PString NewMessagePath(std::string_view board, BoardLimit* full = nullptr);
  /// Creates the message file at path for writing (TextWriter::Open).  For
  /// the path NewMessagePath gave last, the host name it found free is
  /// used directly, without searching the board's directory again.
  /// Returns the DOS error number.
  int CreateMessageFile(std::string_view path, TextWriter& out);
  /// Appends the record of a message file just written in the current
  /// board (path as NewMessagePath gave it), marked, to its index file.
  void AppendIndexRecord(std::string_view path);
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
  /// Writes the table (atomically) and releases the records; count 0
  /// leaves the file as it is.
  void WriteIndex(std::string_view index_path);
  /// Releases the records without writing.
  void FreeIndex();
  /// Forgets the message numbers a run has found taken (after messages
  /// were deleted, for instance).
  void ForgetTakenNumbers() { taken_.clear(); }
  /// Brings everything filed since the last call to the disk: the message
  /// files, the index files and the directories that got new names (one
  /// fsync each).  Filing calls it before it deletes the input the mails
  /// came from.  A failure ends the program with the run-time error.
  void MakeDurable();

  // ---- header recognition --------------------------------------------------

  /// Reads the first ten lines of the current board's message file named
  /// by record.file_name and fills the record from the first applying
  /// header definition (see header_recognition.h); an unrecognised message
  /// leaves the record as it came.  Returns the definition's index or -1.
  int RecognizeHeader(IndexRecord& record);

 private:
  // What a run remembers of a board's message numbers: the host directory
  // and which numbers were found or made taken.
  struct TakenNumbers {
    std::string host_dir;
    std::string index_host;  // host path of the index file, once opened
    std::array<bool, kMaxMessageFiles + 1> taken{};
    int lowest_unknown = 1;  // every number below is taken
  };

  void CheckBoardMemory(int64_t reserve, std::string_view text);
  void ReleaseIndexRecords();
  // LoadIndex's reading of the file; false (nothing read) when it cannot
  // be opened.
  bool ReadIndexFile(std::string_view index_path);
  // RebuildIndex without its end for an empty board.
  void RebuildRecords();
  void AddIndexRecord(const IndexRecord& r);
  TakenNumbers& TakenFor(const PString& name);

  FileSystem& fs_;
  const Settings& settings_;
  const Definitions& definitions_;
  const MonthNames& months_;
  const Scanner& scanner_;
  UiKit& ui_;
  BoardList list_;
  IndexTable index_;
  int64_t board_bytes_held_ = 0;
  int64_t index_bytes_held_ = 0;
  std::map<std::string, TakenNumbers> taken_;
  SyncList unsynced_;  // written since the last MakeDurable
  PString last_new_path_;
  std::string last_new_host_path_;
  std::string last_new_board_;
  int last_new_number_ = 0;
};

}  // namespace velk
