// Test fixture of the message browser's tests: the screen kit (scripted
// console, settings, heap, drive C in a temporary directory) with GenPath
// C:\MAIL\, IndexPath C:\INDEX\ and CodePath C:\CODE\, one header
// definition for the test mails, and a board store.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "boards/board_store.h"
#include "browser/message_list.h"
#include "tests/layouts.h"
#include "tests/screen_kit.h"
#include "tests/store_world.h"

namespace velk::testing {

struct BrowserWorld {
  explicit BrowserWorld(std::vector<int> keys = {}, int rows = 25)
      : kit(std::move(keys), rows), store(kit.fs, kit.settings, definitions, months, scanner, kit.ui.heap, kit.ui.reporter) {
    kit.settings.GenPath = "C:\\MAIL\\";
    kit.settings.IndexPath = "C:\\INDEX\\";
    kit.settings.CodePath = "C:\\CODE\\";
    for (const char* d : {"MAIL", "INDEX", "CODE"}) kit.dir.Dir(d);
    definitions.HeaderTable.push_back(TestMailHeader());
  }

  /// Writes message files of a board and appends their (marked) records to
  /// its index, as filing does.
  void FileMessages(const std::string& board, const std::vector<std::string>& mails) {
    kit.dir.Dir("MAIL/" + board);
    store.LoadBoardList();
    for (const std::string& m : mails) {
      const PString path = store.NewMessagePath(board);
      TextWriter w;
      w.Open(kit.fs, path.view());
      w.Write(m);
      w.Close();
      store.AppendIndexRecord(path.view());
    }
  }

  /// Makes the editor's turn (E) stand for the time the operator takes:
  /// meanwhile another run (cron) files the mail into board, as filing
  /// does.
  void FileMeanwhile(const std::string& board, const std::string& mail) {
    kit.settings.EditorProgram = "vi";
    runner = [this, board, mail](const std::string&, const std::vector<std::string>&) {
      BoardStore cron(kit.fs, kit.settings, definitions, months, scanner, kit.ui.heap, kit.ui.reporter);
      cron.LoadBoardList();
      EXPECT_TRUE(FileNow(cron, board, mail));
      return 0;
    };
  }

  /// Writes the index file of a board from records (the directory is made;
  /// no message files).
  void WriteIndexFile(const std::string& board, const std::vector<IndexRecord>& records) {
    kit.dir.Dir("MAIL/" + board);
    kit.WriteHostFile("INDEX/" + board + ".Dir", EncodeIndexFile(records));
  }

  /// Loads the board list and makes board current.
  void SelectBoard(const std::string& board) {
    store.LoadBoardList();
    store.SortBoardList();
    store.list().current = store.FindBoard(board);
  }

  /// Opens the list of board (the board menu's Enter) and runs it until it
  /// ends.
  void Open(const std::string& board) {
    SelectBoard(board);
    RunList();
  }
  void RunList() {
    MessageList list(kit.ui, kit.fs, store, definitions, scanner);
    if (runner) list.SetProgramRunner(runner);
    list.RunMessageList();
    last_cursor = list.cursor();
    last_top = list.top();
  }

  /// Every record of the board's index file.
  std::vector<IndexRecord> StoredIndex(const std::string& board) const {
    return DecodeIndexFile(kit.ReadHostFile("INDEX/" + board + ".Dir"), SIZE_MAX);
  }
  std::vector<std::string> BoardNames() const {
    std::vector<std::string> names;
    for (const BoardEntry& e : store.list().entries) names.push_back(e.name.str());
    return names;
  }

  ScreenKit kit;
  Definitions definitions;
  MonthNames months;
  Scanner scanner;
  BoardStore store;
  ProgramRunner runner;
  int last_cursor = -1;
  int last_top = -1;
};

/// The records' file names, each marked one with a "*".
inline std::vector<std::string> Marks(const std::vector<IndexRecord>& records) {
  std::vector<std::string> out;
  for (const IndexRecord& r : records) out.push_back(r.file_name.str() + (r.mark == 1 ? "*" : ""));
  return out;
}

/// Record with the fields the list shows.
inline IndexRecord ListRecord(const std::string& call, const std::string& subject, const std::string& file,
                              int32_t size, const std::string& date, uint8_t mark) {
  IndexRecord r;
  r.call = PString(call, 6);
  r.subject = PString(subject, 80);
  r.file_name = PString(file, 12);
  r.size = size;
  r.date = PString(date, 8);
  r.mark = mark;
  return r;
}

/// n records ALLE.001 .. with subjects "Betreff <i>", none marked.
inline std::vector<IndexRecord> ManyRecords(int n) {
  std::vector<IndexRecord> v;
  v.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    char file[16];
    std::snprintf(file, sizeof file, "ALLE.%03d", i % 999 + 1);
    v.push_back(ListRecord("QQ" + std::to_string(i % 10) + "ABC", "Betreff " + std::to_string(i), file, 100 + i,
                           "12.05.94", 0));
  }
  return v;
}

}  // namespace velk::testing
