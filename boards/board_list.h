// The board list and the board overview file VELK.RUB.
//
// A board ("Rubrik") is a directory directly below GenPath; its name (1 to 8
// characters, upper case) is also the base name of its index file and of
// its message files.  The list is built afresh from those directories; the
// one thing a directory cannot carry, the board's mark (new mail arrived,
// or marked by the user), is kept from run to run in VELK.RUB in IndexPath.
//
// VELK.RUB is a plain sequence of 10-byte records, no header, no count; the
// number of records is the file size divided by 10 and a trailing part of
// fewer than 10 bytes is not a record:
//
//   offset size  content
//        0    1  length n of the board name, 0..8 (a larger value is read
//                as 8)
//        1    8  the name's n characters (CP437), then 8 - n bytes written
//                as zero and ignored on reading
//        9    1  mark: 1 marked, 0 not (any other value reads as 0)
//
// Records are written in list order, which is the sorted order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pstring.h"

namespace velk {

inline constexpr size_t kBoardNameCapacity = 8;
inline constexpr int kMaxBoards = 200;

inline constexpr size_t kBoardRecordSize = 10;
inline constexpr size_t kBoardNameOffset = 0;
inline constexpr size_t kBoardMarkOffset = 9;
static_assert(kBoardNameOffset + 1 + kBoardNameCapacity == kBoardMarkOffset);
static_assert(kBoardMarkOffset + 1 == kBoardRecordSize, "board record is 10 bytes");

/// Heap bytes one board entry is counted with.
inline constexpr int64_t kBoardEntryBytes = static_cast<int64_t>(kBoardRecordSize);

struct BoardEntry {
  PString name;      // 8
  uint8_t mark = 0;  // 1 marked, 0 not
  friend bool operator==(const BoardEntry&, const BoardEntry&) = default;
};

/// The boards, numbered 1..count; current 0 means none.
struct BoardList {
  std::vector<BoardEntry> entries;  // board i is entries[i - 1]
  int current = 0;

  int count() const { return static_cast<int>(entries.size()); }
  /// Board i, 1-based (1 <= i <= count).
  BoardEntry& at(int i) { return entries[static_cast<size_t>(i - 1)]; }
  const BoardEntry& at(int i) const { return entries[static_cast<size_t>(i - 1)]; }
  /// The current board; only when current is 1..count.
  BoardEntry& Current() { return at(current); }
  const BoardEntry& Current() const { return at(current); }

  /// Index 1..count of the board whose name equals name byte for byte, or 0.
  int FindBoard(std::string_view name) const;
  /// Sorts by name (byte-wise, a prefix first; equal names keep their
  /// order) and keeps current on the same board (0 stays 0).
  void SortBoardList();
  /// Removes board i (1-based); current moves with the boards after it and
  /// becomes 0 when it was board i.
  void RemoveBoard(int i);
};

/// The bytes of VELK.RUB for the list.
std::string EncodeBoardFile(const BoardList& list);
/// The records stored in bytes, whole records only (names cut to 8, marks
/// other than 1 read as 0).
std::vector<BoardEntry> DecodeBoardFile(std::string_view bytes);
/// Takes the marks of the records stored in bytes into the boards of the
/// list that they name; records of boards not in the list are dropped.
void ApplyBoardFile(BoardList& list, std::string_view bytes);

}  // namespace velk
