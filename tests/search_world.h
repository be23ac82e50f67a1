// Test fixture of the message walk, search and export tests: a board store over a
// TempTree (GenPath C:\MAIL\, IndexPath C:\INDEX\) with boards made from
// message texts and their index records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "boards/index_record.h"
#include "tests/store_world.h"

namespace velk::testing {

struct MailSpec {
  std::string file;     // ALLE.001
  std::string call;
  std::string subject;
  std::string date;     // DD.MM.YY
  std::string text;     // the message file's bytes
  uint8_t mark = 0;
  uint32_t file_time = 0;
};

struct SearchWorld : StoreWorld {
  /// Writes the board's message files and its index (records in the order
  /// given), then loads and sorts the board list.
  void Board(const std::string& name, const std::vector<MailSpec>& mails) {
    std::vector<IndexRecord> records;
    for (const MailSpec& m : mails) {
      dir.File("MAIL/" + name + "/" + m.file, m.text);
      IndexRecord r;
      r.call = PString(m.call, 6);
      r.subject = PString(m.subject, 80);
      r.date = PString(m.date, 8);
      r.file_name = m.file;
      r.size = static_cast<int32_t>(m.text.size());
      r.mark = m.mark;
      r.file_time = m.file_time;
      records.push_back(r);
    }
    dir.File("INDEX/" + name + ".Dir", EncodeIndexFile(records));
    Reload();
  }
  void Reload() {
    store.LoadBoardList();
    store.SortBoardList();
  }
  /// Board numbers of the names given.
  std::vector<int> Numbers(const std::vector<std::string>& names) const {
    std::vector<int> v;
    for (const std::string& n : names) v.push_back(store.FindBoard(n));
    return v;
  }
};

}  // namespace velk::testing
