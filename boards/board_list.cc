// The board list's own operations and the VELK.RUB encoding.
#include "boards/board_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velk {

int BoardList::FindBoard(std::string_view name) const {
  for (int i = 1; i <= count(); ++i) {
    if (at(i).name.view() == name) return i;
  }
  return 0;
}

void BoardList::SortBoardList() {
  PString remembered;
  if (current >= 1 && current <= count()) remembered = Current().name;
  // Bubble sort as the list has always been sorted: equal names never swap.
  for (int k = count() - 1; k >= 1; --k) {
    for (int i = 2; i <= k + 1; ++i) {
      if (at(i - 1).name > at(i).name) std::swap(at(i - 1), at(i));
    }
  }
  current = remembered.empty() ? 0 : FindBoard(remembered);
}

void BoardList::RemoveBoard(int i) {
  if (i < 1 || i > count()) return;
  entries.erase(entries.begin() + (i - 1));
  if (current == i) {
    current = 0;
  } else if (current > i) {
    --current;
  }
}

std::string EncodeBoardFile(const BoardList& list) {
  std::string bytes(static_cast<size_t>(list.count()) * kBoardRecordSize, '\0');
  for (int i = 1; i <= list.count(); ++i) {
    char* rec = bytes.data() + static_cast<size_t>(i - 1) * kBoardRecordSize;
    const BoardEntry& e = list.at(i);
    size_t n = std::min(e.name.size(), kBoardNameCapacity);
    rec[kBoardNameOffset] = static_cast<char>(n);
    if (n != 0) std::memcpy(rec + kBoardNameOffset + 1, e.name.data(), n);
    rec[kBoardMarkOffset] = e.mark == 1 ? 1 : 0;
  }
  return bytes;
}

std::vector<BoardEntry> DecodeBoardFile(std::string_view bytes) {
  std::vector<BoardEntry> entries;
  const size_t records = bytes.size() / kBoardRecordSize;
  entries.reserve(records);
  for (size_t r = 0; r < records; ++r) {
    const char* rec = bytes.data() + r * kBoardRecordSize;
    size_t n = std::min<size_t>(static_cast<uint8_t>(rec[kBoardNameOffset]), kBoardNameCapacity);
    entries.push_back(BoardEntry{PString(std::string_view(rec + kBoardNameOffset + 1, n)),
                                 static_cast<uint8_t>(static_cast<uint8_t>(rec[kBoardMarkOffset]) == 1 ? 1 : 0)});
  }
  return entries;
}

void ApplyBoardFile(BoardList& list, std::string_view bytes) {
  for (const BoardEntry& e : DecodeBoardFile(bytes)) {
    int i = list.FindBoard(e.name.view());
    if (i != 0) list.at(i).mark = e.mark;
  }
}

}  // namespace velk
