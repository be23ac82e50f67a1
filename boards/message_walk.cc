// Board choices and the walk through their messages.
#include "boards/message_walk.h"


namespace velk {
namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<int> SelectBoards(const BoardList& list, std::string_view choice, std::string* unmatched) {
  std::vector<bool> chosen(static_cast<size_t>(list.count()) + 1, false);
  bool any_part = false;
  size_t at = 0;
  while (at <= choice.size()) {
    size_t comma = choice.find(',', at);
    if (comma == std::string_view::npos) comma = choice.size();
    const std::string_view part = Trimmed(choice.substr(at, comma - at));
    at = comma + 1;
    if (part.empty()) continue;
    any_part = true;
    bool found = false;
    for (int i = 1; i <= list.count(); ++i) {
      const std::string_view name = list.at(i).name.view();
      if (HasWildcards(part) ? WildcardMatch(part, name) : NamesEqualNoCase(part, name)) {
        chosen[static_cast<size_t>(i)] = true;
        found = true;
      }
    }
    if (!found) {
      if (unmatched != nullptr) *unmatched = std::string(part);
      return {};
    }
  }
  if (!any_part) {
    if (unmatched != nullptr) unmatched->clear();
    return {};
  }
  std::vector<int> boards;
  for (int i = 1; i <= list.count(); ++i) {
    if (chosen[static_cast<size_t>(i)]) boards.push_back(i);
  }
  return boards;
}

bool MessageWalk::Walk(const std::vector<int>& boards, const OnMessage& on_message,
                       const OnProblem& on_problem) {
  BoardList& list = store_.list();
  const int current = list.current;
  bool go_on = true;
  for (int i : boards) {
    if (i < 1 || i > list.count()) continue;
    if (store_.LoadBoardIndex(i)) go_on = WalkBoard(on_message, on_problem);
    store_.FreeIndex();
    if (!go_on) break;
  }
  list.current = current;
  return go_on;
}

int ReadMessageFile(const Directory& board_dir, const PString& dir, const IndexRecord& record, PString& path,
                    std::string& bytes, int64_t* mtime) {
  path = dir;
  path += "\\";
  path += record.file_name.view();
  if (record.file_name.empty()) return dos::kFileNotFound;
  int err = ReadWholeFile(board_dir, HostNameFromCp437(record.file_name.view()), bytes, mtime);
  if (err == dos::kFileNotFound) {
    // Not there as written: the name in another case.
    if (auto other = board_dir.Find(record.file_name.view())) err = ReadWholeFile(board_dir, *other, bytes, mtime);
  }
  return err;
}

bool MessageWalk::WalkBoard(const OnMessage& on_message, const OnProblem& on_problem) {
  const BoardEntry& board = store_.list().Current();
  const PString dir = store_.BoardDirectory();
  Directory board_dir;
  if (int err = store_.OpenBoardFiles(store_.list().current, board_dir); err != 0) {
    on_problem(dir, err);
    return true;
  }
  PString path;
  for (const IndexRecord& record : store_.index().records) {
    int64_t mtime = 0;
    if (int err = ReadMessageFile(board_dir, dir, record, path, bytes_, &mtime); err != 0) {
      on_problem(path, err);
      continue;
    }
    if (!on_message(WalkedMessage{board, record, path, bytes_, mtime})) return false;
  }
  return true;
}

}  // namespace velk
