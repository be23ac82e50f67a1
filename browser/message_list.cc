// The message list: drawing, the cursor and paging rules, marks, keys.
#include "browser/message_list.h"

#include <algorithm>
#include <cstdlib>

#include "code/code_extraction.h"
#include "lister/lister.h"
#include "lister/umlauts.h"
#include "terminal/keys.h"
#include "platform/process.h"
#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {

namespace {

std::string Padded(std::string_view s, size_t w) {
  std::string out(s.substr(0, std::min(s.size(), w)));
  out.resize(w, ' ');
  return out;
}

}  // namespace

int ListSubjectWidth(int columns) {
  return std::clamp(kListSubjectWidth + columns - 80, kListSubjectWidth, static_cast<int>(kIndexSubjectCapacity));
}

std::string ListRowText(const IndexRecord& r, int subject_width) {
  std::string t = Padded(r.call.view(), 7);
  t += Padded(r.subject.view(), static_cast<size_t>(subject_width));
  t += Padded(r.file_name.view(), 14);
  t += "  ";
  t += RightAligned(r.size, 8);
  t += " ";
  t += r.date.str();
  return t;
}

MessageList::MessageList(UiKit& ui, FileSystem& fs, BoardStore& store, const Definitions& definitions,
                         const Scanner& scanner)
    : ui_(ui), fs_(fs), store_(store), definitions_(definitions), scanner_(scanner) {
  run_program_ = [this](const std::string& program, const std::vector<std::string>& args) {
    return RunProgram(fs_, program, args);
  };
}

PString MessageList::MessagePath(int p) const {
  PString path = store_.BoardDirectory();
  path += "\\";
  if (p >= 0 && p < static_cast<int>(table().records.size())) path += table().records.file_name(static_cast<size_t>(p));
  return path;
}

// ---- drawing ------------------------------------------------------------------

uint8_t MessageList::RowAttr(int p, bool under_cursor) const {
  const ColorScheme& c = ui_.colors;
  const bool marked = table().records.mark(static_cast<size_t>(p)) == 1;
  if (under_cursor) return marked ? c.CursorMarkedTextColor : c.CursorTextColor;
  return marked ? c.MarkedTextColor : c.TextColor;
}

void MessageList::DrawRow(int p, int line, uint8_t attr) {
  Screen& s = ui_.screen;
  const std::string text = ListRowText(table().records[static_cast<size_t>(p)], ListSubjectWidth(Columns()));
  const size_t from = static_cast<size_t>(column() - 1);
  std::string_view shown;
  if (from < text.size()) shown = std::string_view(text).substr(from, static_cast<size_t>(Columns() - 1));
  const int row = line - 1;
  const int col = PutRow(s, 0, row, shown, attr);
  ClearRow(s, col, row, attr);
}

void MessageList::DrawListRows(int first) {
  const int L = Lines();
  for (int line = 2; line <= L - 1; ++line) {
    const int p = first + line - 2;
    if (p < 0) continue;
    if (p >= table().count) break;
    DrawRow(p, line, RowAttr(p, false));
  }
}

void MessageList::DrawListRow(int p) {
  if (p < 0 || p >= table().count) return;
  const int line = p - top_ + 2;
  if (line < 2 || line > Lines() - 1) return;
  DrawRow(p, line, RowAttr(p, false));
}

void MessageList::ScrollListTo(int first) {
  const int rows = Lines() - 2;
  const int by = first - top_;
  top_ = first;
  if (by == 0) return;
  if (by <= -rows || by >= rows || Columns() != ui_.screen.Columns()) {
    DrawListRows(first);
    return;
  }
  // The rows still shown move (a terminal scrolls them in a region of the
  // list's rows); only the rows that come into view are drawn.
  Screen& s = ui_.screen;
  const int left = s.WindowLeft(), top = s.WindowTop(), right = s.WindowRight(), bottom = s.WindowBottom();
  const int x = s.WhereX(), y = s.WhereY();
  s.SetTextAttr(ui_.colors.TextColor);
  s.SetWindow(1, 2, Columns(), Lines() - 1);
  for (int i = 0; i < std::abs(by); ++i) {
    if (by > 0) {
      s.GotoXY(1, 1);
      s.DelLine();
    } else {
      s.GotoXY(1, 1);
      s.InsLine();
    }
  }
  s.SetWindow(left + 1, top + 1, right + 1, bottom + 1);
  s.GotoXY(x, y);
  const int fresh_first = by > 0 ? first + rows - by : first;
  for (int p = fresh_first; p < fresh_first + std::abs(by); ++p) DrawListRow(p);
}

void MessageList::DrawListStatus() {
  Screen& s = ui_.screen;
  const int L = Lines();
  const IndexTable& t = table();
  const uint8_t a = ui_.colors.StatusColor;
  std::string line = " " + std::string(kProgramTitle) + " " + RightAligned(cursor_ + 1, 4);
  if (column() == 1) {
    line += "      ";
  } else {
    line += "+" + RightAligned(column() - 1, 3) + "  ";
  }
  line += RightAligned(t.count, 5);
  // An index larger than the table: how many records it holds.
  if (t.not_loaded > 0) line += " von " + std::to_string(t.count + t.not_loaded);
  line += " Files = " + std::to_string(t.total_size) + " Bytes  " +
          std::to_string(t.marked_count) + " Files markiert   ";
  PString name;
  if (store_.list().current >= 1 && store_.list().current <= store_.list().count()) name = store_.list().Current().name;
  line += name.str();
  ClearRow(s, PutRow(s, 0, 0, line, a), 0, a);
  const int col = PutRow(s, 0, L - 1, std::string_view("Command\x10 ", 9), a);
  ClearRow(s, col, L - 1, a);
  s.SetTextAttr(ui_.colors.TextColor);
}

void MessageList::PlaceCursor() {
  const int L = Lines();
  const int count = table().count;
  int t = top_;
  int c = cursor_;
  if (c < 0) {
    t = 0;
    top_ = 0;
    DrawListRows(0);
    c = 0;
    cursor_ = 0;
    ui_.Beep();
  }
  if (c > count - 1) {
    c = count - 1;
    cursor_ = c;
    ui_.Beep();
  }
  if (c - t < 0) {
    t = c;
    ScrollListTo(t);
  }
  if (c - t > L - 3) {
    t = c - (L - 3);
    ScrollListTo(t);
  }
  DrawListStatus();
  if (c >= 0 && c < count) DrawRow(c, c - t + 2, RowAttr(c, true));
}

void MessageList::FitViewToScreen() {
  const int rows = Lines() - 2;  // list lines
  const int count = table().count;
  top_ = std::min(top_, std::max(0, count - rows));
  if (cursor_ - top_ > rows - 1) top_ = cursor_ - (rows - 1);
  top_ = std::max(0, std::min(top_, cursor_));
}

void MessageList::RedrawList() {
  if (table().count <= 0) return;
  Screen& s = ui_.screen;
  s.SetTextAttr(ui_.colors.TextColor);
  s.ClrScr();
  DrawListRows(top_);
  PlaceCursor();
  DrawListStatus();
}

// ---- marks ----------------------------------------------------------------------

void MessageList::ToggleMark() {
  IndexRecords& records = table().records;
  const size_t at = static_cast<size_t>(cursor_);
  if (records.mark(at) == 1) {
    records.SetMark(at, 0);
    --table().marked_count;
  } else {
    records.SetMark(at, 1);
    ++table().marked_count;
  }
  PlaceCursor();
}

void MessageList::MarkAll() {
  for (size_t i = 0; i < table().records.size(); ++i) table().records.SetMark(i, 1);
  table().marked_count = table().count;
}

void MessageList::UnmarkAll() {
  for (size_t i = 0; i < table().records.size(); ++i) table().records.SetMark(i, 0);
  table().marked_count = 0;
}

void MessageList::NextMarked() {
  DrawListRow(cursor_);
  const int count = table().count;
  do {
    ++cursor_;
  } while (!(cursor_ >= count - 1 || table().records.mark(static_cast<size_t>(cursor_)) == 1));
  PlaceCursor();
}

void MessageList::ShowListKeys() {
  Screen& s = ui_.screen;
  OpenKeyHelpWindow(ui_);
  static const char* const kLines[] = {
      "  ESC => Mailauswahl verlassen",
      "    \x18 => Zeile hoch                       \x19 => Zeile runter",
      "    \x1B => Bildschirm links                 \x1A => Bildschirm rechts",
      "Bild\x18 => Bild auf                     Bild\x19 => Bild ab",
      " Pos1 => Dateianfang  ( tof )          Ende => Dateiende  ( eof )",
      "    A => alles Markieren                   U=> alle Markierungen aufheben",
      "SPACE => Markieren/Entmarkieren",
      "    K => Umlautkonvertierung",
      "    V => Verzeichnis neu lesen",
      "    E => Editor starten",
      " CR/L => Datei listen",
      "    P => Druckprogramm starten",
      "    D => Datei l\x94schen",
      "    C => Datei in andre Rubrik kopieren",
      "    M => Datei in eine andere Rubrik bewegen",
      "    F => Stichwort suchen + markieren",
      "    S => n\x84" "chste markierte Stelle aufsuchen",
      "    B => Bin\x84r-Kodierte Nachrichten extrahieren",
  };
  const size_t n = sizeof kLines / sizeof kLines[0];
  for (size_t i = 0; i < n; ++i) {
    if (i + 1 < n) {
      s.WriteLn(kLines[i]);
    } else {
      s.Write(kLines[i]);
    }
  }
  ui_.ReadKeyCode();
  ui_.windows.CloseWindow();
}

// ---- the key loop ---------------------------------------------------------------

void MessageList::RunLister(const PString& path) {
  Lister lister(ui_, fs_);
  lister.RunLister(path);
}

void MessageList::ExtractCodes() {
  CodeExtractor extractor(ui_, fs_, definitions_.CodeTable, scanner_);
  CodeListAccess access;
  access.table = &table();
  access.board_directory = store_.BoardDirectory();
  access.cursor = &cursor_;
  access.top = &top_;
  access.redraw_list = [this] { RedrawList(); };
  extractor.ExtractCodesFromList(access);
}

void MessageList::HandleKey(int code) {
  const int L = Lines();
  scan_ = code >= key::kExtended ? code - key::kExtended : 0;
  key_ = code >= key::kExtended ? '\0' : UpCase(static_cast<char>(code));
  // A list without records knows only Esc: every other key would act on a
  // record that does not exist.
  if (table().count <= 0) return;
  if (scan_ != 0) {
    switch (code) {
      case key::kDown:
      case key::kUp:
      case key::kPgDn:
      case key::kPgUp:
      case key::kHome:
      case key::kEnd:
        DrawListRow(cursor_);
        if (code == key::kDown) ++cursor_;
        if (code == key::kUp) --cursor_;
        if (code == key::kPgDn) cursor_ += L - 3;
        if (code == key::kPgUp) cursor_ -= L - 3;
        if (code == key::kHome) cursor_ = 0;
        if (code == key::kEnd) cursor_ = table().count - 1;
        PlaceCursor();
        break;
      case key::kRight:
      case key::kLeft: {
        int& column = table().scroll_column;
        if (code == key::kRight) {
          column += 10;
          if (column + 80 > 256) {
            column = kListMaxColumn;
            ui_.Beep();
          }
        } else {
          column -= 10;
          if (column < 1) {
            column = 1;
            ui_.Beep();
          }
        }
        DrawListRows(top_);
        PlaceCursor();
        break;
      }
      case key::kF1:
        ShowListKeys();
        break;
      default:
        break;
    }
    return;
  }
  switch (key_) {
    case ' ':
      ToggleMark();
      break;
    case key::kEnter:
    case 'L':
      RunLister(MessagePath(cursor_));
      break;
    case key::kTab:
      ActionMenu();
      break;
    case 'P':
      PrintMessage(MessagePath(cursor_));
      break;
    case 'D':
      ConfirmDelete(MessagePath(cursor_));
      break;
    case 'E':
      EditMessage(MessagePath(cursor_));
      RedrawList();
      break;
    case 'K':
      ConvertUmlauts(ui_, fs_, MessagePath(cursor_));
      break;
    case 'C':
      CopyMessage();
      RedrawList();
      break;
    case 'M':
      MoveMessage();
      RedrawList();
      break;
    case 'F':
      KeywordSearch();
      RedrawList();
      break;
    case 'A':
      MarkAll();
      RedrawList();
      break;
    case 'U':
      UnmarkAll();
      RedrawList();
      break;
    case 'S':
      NextMarked();
      break;
    case 'B':
      ExtractCodes();
      RedrawList();
      break;
    case 'V':
      store_.FreeIndex();
      store_.RebuildIndex();
      RedrawList();
      break;
    default:
      break;
  }
}

void MessageList::RunMessageList() {
  const BoardList& boards = store_.list();
  if (boards.current < 1 || boards.current > boards.count()) return;
  cursor_ = 0;
  top_ = 0;
  store_.LoadIndex(store_.IndexFilePath().view());
  RedrawList();
  Screen& s = ui_.screen;
  s.GotoXY(10, Lines());
  PageSize drawn = PageSize::Of(s);
  auto redraw = [&] {
    FitViewToScreen();
    RedrawList();
    s.GotoXY(10, Lines());
  };
  for (;;) {
    const int code = ui_.ReadPageKey(drawn, redraw);
    HandleKey(code);
    s.GotoXY(10, Lines());
    if (key_ == key::kEsc) break;
  }
  if (table().count > 0) store_.WriteIndex(store_.IndexFilePath().view());
}

void RunMessageList(UiKit& ui, FileSystem& fs, BoardStore& store, const Definitions& definitions,
                    const Scanner& scanner) {
  MessageList list(ui, fs, store, definitions, scanner);
  list.RunMessageList();
}

}  // namespace velk
