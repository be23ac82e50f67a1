// The actions of the message list: the Tab menu, delete, keyword search,
// print and edit through external programs, copy and move to a board.
#include <algorithm>

#include "browser/message_list.h"
#include "lister/umlauts.h"
#include "terminal/keys.h"
#include "platform/process.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/strings.h"

namespace velk {

namespace {

const PString kMenuItems[12] = {
    PString("Nachricht Listen"),
    PString("Nachricht Drucken"),
    PString("Nachricht l\x94schen"),
    PString("Nachricht editieren"),
    PString("Unlautkonvertierung"),
    PString("alle Nachrichten markieren"),
    PString("alle Markierungen aufheben"),
    PString("Bin\x84rdaten extrahieren"),
    PString("n\x84" "chste Markierung aufsuchen"),
    PString("Stichwort finden und Markieren"),
    PString("Nachricht kopieren"),
    PString("Nachricht umbewegen"),
};

// The table's total after a record of `removed` bytes went and one of
// `added` bytes came.  Sizes from a damaged index may be anything: the
// 32-bit total wraps, as it does while the table loads, instead of
// overflowing.
int32_t MovedTotal(int32_t total, int32_t removed, int32_t added) {
  return static_cast<int32_t>(static_cast<uint32_t>(total) - static_cast<uint32_t>(removed) +
                              static_cast<uint32_t>(added));
}

}  // namespace

std::vector<std::string> ExternalArguments(const FileSystem& fs, std::string_view path,
                                           std::string_view options) {
  std::vector<std::string> args;
  // The program runs on the host: it gets the file's host name, whatever
  // characters it holds, as one argument.
  std::optional<std::string> host = fs.HostPath(path);
  args.push_back(host ? *host : HostNameFromCp437(path));
  for (const std::string& o : SplitCommandLine(options)) args.push_back(HostTextFromCp437(o));
  return args;
}

void MessageList::WriteAt(int x, int y, std::string_view text) {
  ui_.screen.GotoXY(x, y);
  ui_.screen.Write(text);
}

bool MessageList::AskYesNo(int x, int y) { return ui_.YesNoChoice(x, y) == 1; }

// ---- the menu ---------------------------------------------------------------------

void MessageList::ActionMenu() {
  ui_.OpenFramedWindow(40, 3, 75, 18);
  const int item = ui_.Choose({.x = 3, .y = 3, .columns = 1, .rows = 12, .width = 30, .gap = 4, .count = 12,
                                .items = kMenuItems, .hot_keys = kActionHotKeys});
  switch (item) {
    case 1:
      RunLister(MessagePath(cursor_));
      break;
    case 2:
      PrintMessage(MessagePath(cursor_));
      break;
    case 3:
      ConfirmDelete(MessagePath(cursor_));
      break;
    case 4:
      EditMessage(MessagePath(cursor_));
      break;
    case 5:
      ConvertUmlauts(ui_, fs_, MessagePath(cursor_));
      break;
    case 6:
      MarkAll();
      break;
    case 7:
      UnmarkAll();
      break;
    case 8:
      ExtractCodes();
      break;
    case 9: {
      const int count = table().count;
      do {
        ++cursor_;
      } while (!(cursor_ >= count - 1 || table().records.mark(static_cast<size_t>(cursor_)) == 1));
      break;
    }
    case 10:
      KeywordSearch();
      break;
    case 11:
      CopyMessage();
      break;
    case 12:
      MoveMessage();
      break;
    default:
      break;
  }
  ui_.windows.CloseWindow();
  RedrawList();
}

// ---- delete -----------------------------------------------------------------------

void MessageList::ConfirmDelete(const PString& path) {
  ui_.OpenFramedWindow(10, 8, 70, 15);
  ui_.screen.SetWindow(11, 9, 69, 14);
  WriteAt(4, 3, path);
  WriteAt(5, 5, "Diese Datei l\x94schen?");
  if (AskYesNo(47, 5)) {
    DeleteEntry(path, store_.list().current, cursor_);
    ui_.windows.CloseWindow();
    RedrawList();
  } else {
    ui_.windows.CloseWindow();
  }
}

void MessageList::DeleteEntry(const PString& path, int board, int position) {
  IndexTable& t = table();
  if (position < 0 || position >= t.count) return;
  if (int err = velk::DeleteFile(fs_, path.view()); err != 0) RunTimeError(err);
  // The number is free again: a later copy into this board may take it.
  store_.ForgetTakenNumbers();
  const size_t at = static_cast<size_t>(position);
  t.total_size = MovedTotal(t.total_size, t.records.file_size(at), 0);
  if (t.records.mark(at) == 1) --t.marked_count;
  t.records.Erase(at);
  --t.count;
  if (t.count > 0) {
    RedrawList();
    return;
  }

  // The board has no indexed message left: the list closes.  The index
  // goes unless another run filed mail meanwhile; the board goes when its
  // directory is empty.
  key_ = key::kEsc;
  BoardList& boards = store_.list();
  if (board < 1 || board > boards.count()) return;
  if (store_.CloseEmptiedBoard(board) != BoardStore::EmptiedBoard::kBoardRemoved) return;
  const bool was_current = boards.current == board;
  store_.RemoveBoard(board);
  if (was_current) boards.current = board <= boards.count() ? board : 0;
  store_.SortBoardList();
}

// ---- keyword search -----------------------------------------------------------------

void MessageList::KeywordSearch() {
  ui_.OpenFramedWindow(10, 8, 70, 15);
  ui_.screen.SetWindow(11, 9, 69, 14);
  WriteAt(3, 3, "Suchbegriff");
  WriteAt(3, 5, ">");
  PString term(ui_.console.ReadLine(PString::kCapacity), 30);
  term = UpperCase(term);
  IndexTable& t = table();
  t.marked_count = 0;
  bool first = true;
  for (int i = 0; i < t.count; ++i) {
    const size_t at = static_cast<size_t>(i);
    if (UpperCase(t.records.subject(at)).view().find(term.view()) != std::string_view::npos) {
      t.records.SetMark(at, 1);
      ++t.marked_count;
      if (first) cursor_ = i;
      first = false;
    } else {
      t.records.SetMark(at, 0);
    }
  }
  ui_.windows.CloseWindow();
}

// ---- external programs -----------------------------------------------------------------

void MessageList::RunExternal(const PString& program, const PString& path, std::string_view options) {
  ui_.windows.OpenWindow(1, 1, ui_.windows.ScreenMaxX(), ui_.windows.ScreenMaxY());
  ConsoleBackend& device = ui_.console.backend();
  // The configured command is the program and the words it starts with;
  // the message path and the options follow them.
  const std::vector<std::string> words = SplitCommandLine(program.view());
  std::vector<std::string> args;
  for (size_t i = 1; i < words.size(); ++i) args.push_back(HostTextFromCp437(words[i]));
  for (std::string& a : ExternalArguments(fs_, path.view(), options)) args.push_back(std::move(a));
  device.Suspend();
  if (!words.empty()) run_program_(words[0], args);  // how it went is not looked at
  device.Resume();
  ui_.windows.CloseWindow();
}

void MessageList::PrintMessage(const PString& path) {
  ui_.OpenFramedWindow(10, 8, 70, 16);
  ui_.screen.SetWindow(11, 9, 69, 15);
  WriteAt(5, 2, "Datei");
  WriteAt(4, 4, path);
  WriteAt(35, 6, "drucken?");
  if (AskYesNo(47, 6)) RunExternal(ui_.settings.PrintProgram, path, ui_.settings.PrintProgramOptions.view());
  ui_.windows.CloseWindow();
}

void MessageList::EditMessage(const PString& path) {
  RunExternal(ui_.settings.EditorProgram, path);
  IndexTable& t = table();
  if (cursor_ < 0 || cursor_ >= t.count) return;
  const size_t at = static_cast<size_t>(cursor_);
  IndexRecord r = t.records[at];
  const int32_t old_size = r.size;
  const uint8_t old_mark = r.mark;
  store_.RecognizeHeader(r);
  t.records.Set(at, r);
  t.total_size = MovedTotal(t.total_size, old_size, r.size);
  if (old_mark == 1 && r.mark != 1) --t.marked_count;
}

// ---- copy and move ------------------------------------------------------------------------

bool MessageList::ChooseTarget(bool move, PString& target) {
  const BoardList& boards = store_.list();
  std::vector<PString> items;
  for (const BoardEntry& e : boards.entries) items.push_back(e.name);
  items.push_back(PString("<Eingabe>"));
  const int L = Lines();
  ui_.OpenFramedWindow(10, 8, 70, L - 5);
  WriteAt(3, 3, "Datei");
  WriteAt(4, 4, MessagePath(cursor_));
  WriteAt(3, 5, move ? "umbewegen nach Rubrik:" : "kopieren nach Rubrik:");
  const int count = static_cast<int>(items.size());
  const int chosen =
      ui_.Choose({.x = 3, .y = 7, .columns = 5, .rows = L - 19, .width = 9, .gap = 3, .count = count, .items = items});
  if (chosen <= 0) return false;
  if (chosen == count) {
    ui_.OpenFramedWindow(30, 10, 50, 17);
    WriteAt(3, 3, "Zielrubrik");
    WriteAt(3, 5, ">");
    // The name is typed on its row inside the frame: a long one runs on
    // within that row instead of over the frame.
    ui_.screen.SetWindow(30 + 3, 10 + 4, 50 - 1, 10 + 4);
    target = PString(ui_.console.ReadLine(PString::kCapacity));
    ui_.windows.CloseWindow();
  } else {
    target = items[static_cast<size_t>(chosen - 1)];
  }
  return true;
}

bool MessageList::FileCopy(const PString& source, const PString& target) {
  ByteFile in;
  if (int err = in.Open(fs_, source.view(), ByteFile::Mode::kRead); err != 0) RunTimeError(err);
  const PString new_path = store_.NewMessagePath(target.view());
  if (new_path.empty()) return false;  // the board cannot take mail (named)
  TextWriter out;
  if (int err = store_.CreateMessageFile(new_path.view(), out); err != 0) RunTimeError(err);
  {
    LineReader reader(in);
    PString line;
    while (!reader.Eof()) {
      reader.ReadTextLine(line);
      out.WriteLn(line);
    }
  }
  if (int err = out.Close(); err != 0) RunTimeError(err);
  in.Close();
  return store_.AppendIndexRecord(new_path.view()) && store_.MakeDurable();
}

void MessageList::CopyMessage() {
  PString target_name;
  if (ChooseTarget(false, target_name)) {
    const PString source = MessagePath(cursor_);
    BoardList& boards = store_.list();
    store_.WriteIndex(store_.IndexFilePath().view());
    boards.Current().mark = 0;
    PString target = UpperCase(target_name);
    target.Cut(kBoardNameCapacity);
    FileCopy(source, target);
    store_.LoadIndex(store_.IndexFilePath().view());
  }
  ui_.windows.CloseWindow();
}

void MessageList::MoveMessage() {
  PString target_name;
  if (ChooseTarget(true, target_name)) {
    BoardList& boards = store_.list();
    const PString source_board = boards.Current().name;
    const int position = cursor_;
    const PString source = MessagePath(cursor_);
    store_.WriteIndex(store_.IndexFilePath().view());
    boards.Current().mark = 0;
    PString target = UpperCase(target_name);
    target.Cut(kBoardNameCapacity);
    if (!FileCopy(source, target)) {
      // Not copied: the message stays where it is.
      boards.current = boards.FindBoard(source_board.view());
      store_.LoadIndex(store_.IndexFilePath().view());
      ui_.windows.CloseWindow();
      return;
    }
    const PString target_board = boards.Current().name;

    const int s = boards.FindBoard(source_board.view());
    const PString source_index = ui_.settings.IndexPath.str() + source_board.str() + ".Dir";
    store_.LoadIndex(source_index.view());
    if (position >= 0 && position < table().count) {
      const PString old_path = ui_.settings.GenPath.str() + source_board.str() + "\\" +
                               table().records.file_name(static_cast<size_t>(position)).str();
      DeleteEntry(old_path, s, position);
    }
    store_.WriteIndex(source_index.view());
    boards.current = boards.FindBoard(target_board.view());
    store_.LoadIndex(store_.IndexFilePath().view());
  }
  ui_.windows.CloseWindow();
}

}  // namespace velk
