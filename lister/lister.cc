// The text lister: loading, drawing, scrolling, searching, key help.
#include "lister/lister.h"

#include <algorithm>

#include "lister/umlauts.h"
#include "terminal/keys.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {

namespace {

constexpr uint8_t kBarChar = 186;
constexpr size_t kTabWidth = 8;

// The line with each tab replaced by the blanks up to the next multiple of
// eight columns (the line's first character in column 0).
std::string ExpandTabs(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t') {
      out.append(kTabWidth - out.size() % kTabWidth, ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

Lister::Lister(UiKit& ui, const FileSystem& fs) : ui_(ui), fs_(fs) {}

Lister::~Lister() { ReleaseLines(); }

void Lister::ReleaseLines() {
  ui_.heap.Give(heap_taken_);
  heap_taken_ = 0;
  lines_.clear();
  lines_.shrink_to_fit();
}

void Lister::RunLister(const PString& path) { RunLister(path, ListerStart{}); }

void Lister::RunLister(const PString& path, const ListerStart& start) {
  if (path.empty()) return;
  Screen& s = ui_.screen;
  ui_.windows.OpenWindow(1, 1, Columns(), Lines());
  s.SetTextAttr(ui_.colors.TextColor);
  for (int row = 1; row <= Lines() - 2; ++row) ClearRow(s, 0, row, ui_.colors.TextColor);

  path_ = path;
  term_ = UpperCase(start.term);
  top_ = 0;
  column_ = 1;
  drawn_ = false;
  previous_top_ = 0;
  const int start_line = LoadListerText(start.offset);  // before MaxTop, which counts the lines
  top_ = std::clamp(start_line, 0, std::max(MaxTop(), 0));

  PageSize drawn = PageSize::Of(s);
  for (;;) {
    DrawLister();
    const int k = ui_.ReadPageKey(drawn, [this] { Redraw(); });
    const int scan = k >= key::kExtended ? k - key::kExtended : 0;
    const char ch = k >= key::kExtended ? '\0' : UpCase(static_cast<char>(k));
    const int page = Lines() - 3;
    const int max_top = MaxTop();
    if (scan != 0) {
      switch (k) {
        case key::kDown:
        case key::kPgDn:
          top_ += (k == key::kDown) ? 1 : page;
          if (top_ + page > count_ - 1) {
            top_ = max_top < 0 ? 0 : max_top;
            ui_.Beep();
          }
          break;
        case key::kUp:
        case key::kPgUp:
          top_ -= (k == key::kUp) ? 1 : page;
          if (top_ < 0) {
            ui_.Beep();
            top_ = 0;
          }
          break;
        case key::kHome:
          top_ = 0;
          break;
        case key::kEnd:
          top_ = max_top;
          if (top_ < 0) {
            ui_.Beep();
            top_ = 0;
          }
          break;
        case key::kRight:
          column_ += 10;
          if (column_ + 76 > 255) {
            column_ = kListerMaxColumn;
            ui_.Beep();
          }
          break;
        case key::kLeft:
          column_ -= 10;
          if (column_ < 1) {
            column_ = 1;
            ui_.Beep();
          }
          break;
        case key::kF1:
          ShowListerKeys();
          break;
        default:
          break;
      }
      continue;
    }
    switch (ch) {
      case 'F':
        FindInLister();
        break;
      case 'S':
        SearchAgain();
        break;
      case 'K':
        ConvertUmlauts(ui_, fs_, path_);
        break;
      case key::kEsc:
        ReleaseLines();
        ui_.windows.CloseWindow();
        return;
      default:
        break;
    }
  }
}

int Lister::LoadListerText(int64_t offset) {
  int at_offset = -1;
  ReleaseLines();
  count_ = 0;
  bytes_used_ = 0;
  const int64_t reserve = 3 * static_cast<int64_t>(ui_.windows.ScreenBytes());
  ByteFile file;
  if (int err = file.Open(fs_, path_, ByteFile::Mode::kRead); err != 0) RunTimeError(err);
  {
    LineReader reader(file);
    PString line;
    do {
      reader.ReadTextLine(line);
      if (at_offset < 0 && offset < reader.Position()) at_offset = count_;
      std::string text = ExpandTabs(line.view());
      const int64_t block = static_cast<int64_t>(text.size()) + 1;
      if (!ui_.heap.Take(block)) RunTimeError(dos::kHeapOverflow);
      heap_taken_ += block;
      lines_.push_back(std::move(text));
      bytes_used_ += static_cast<int32_t>(block);
      ++count_;
    } while (!reader.Eof() && count_ < kListerMaxLines && ui_.heap.LargestBlock() >= reserve);
  }
  file.Close();
  if (count_ == kListerMaxLines || ui_.heap.LargestBlock() < reserve) {
    ui_.ShowMessage("nur die ersten " + std::to_string(count_) + " Zeilen der Datei gelesen");
  }
  return at_offset < 0 ? count_ - 1 : at_offset;
}

bool Lister::LineHasTerm(int i) const {
  if (term_.empty()) return false;
  return UpperCase(lines_[static_cast<size_t>(i)]).view().find(term_.view()) != std::string_view::npos;
}

void Lister::DrawListerLine(int row, const std::string& line) {
  Screen& s = ui_.screen;
  const uint8_t text_attr = ui_.colors.TextColor;
  std::string text = " ";
  const size_t shown = static_cast<size_t>(Columns() - 2);  // after the blank
  if (static_cast<size_t>(column_ - 1) < line.size()) text += line.substr(static_cast<size_t>(column_ - 1), shown);
  int col = 0;
  if (term_.empty()) {
    col = PutRow(s, col, row, text, text_attr);
  } else {
    const std::string upper = UpperCase(text).str();
    const std::string_view term = term_.view();
    size_t from = 0;
    for (;;) {
      const size_t p = upper.find(term, from);
      if (p == std::string::npos) {
        col = PutRow(s, col, row, std::string_view(text).substr(from), text_attr);
        break;
      }
      col = PutRow(s, col, row, std::string_view(text).substr(from, p - from), text_attr);
      col = PutRow(s, col, row, std::string_view(text).substr(p, term.size()), ui_.colors.MarkedTextColor);
      from = p + term.size();
    }
  }
  ClearRow(s, col, row, text_attr);
  s.SetTextAttr(text_attr);
}

void Lister::DrawTitle() {
  Screen& s = ui_.screen;
  const uint8_t a = ui_.colors.StatusColor;
  std::string t = " " + std::string(kProgramTitle) + " " + RightAligned(top_ + 1, 4);
  if (column_ == 1) {
    t += "       liste: ";
  } else {
    t += "+" + RightAligned(column_ - 1, 3) + "   liste: ";
  }
  t += path_.str();
  int col = PutRow(s, 0, 0, t, a);
  ClearRow(s, col, 0, a);
  if (top_ == 0) col = PutRow(s, col, 0, " tof", a);
  if (top_ == MaxTop()) PutRow(s, col, 0, " eof", a);
}

void Lister::Redraw() {
  // The same text on more or fewer lines: the last page stays full.
  top_ = std::max(0, std::min(top_, MaxTop()));
  for (int row = 1; row <= Lines() - 2; ++row) ClearRow(ui_.screen, 0, row, ui_.colors.TextColor);
  drawn_ = false;
  DrawLister();
}

void Lister::DrawLister() {
  Screen& s = ui_.screen;
  const int L = Lines();
  const int W = Columns();
  const int last = std::min(top_ + (L - 3), count_ - 1);
  if (drawn_ && top_ == previous_top_ + 1) {
    // Rows 3..L-1 move up to 2..L-2; the line that came into view goes
    // last.  The command line stays where it is.
    s.SetWindow(1, 2, W, L - 1);
    s.GotoXY(1, 1);
    s.DelLine();
    s.SetWindow(1, 1, W, L);
    DrawListerLine(L - 2, lines_[static_cast<size_t>(last)]);
  } else if (drawn_ && top_ == previous_top_ - 1) {
    // Rows 2..L-2 move down to 3..L-1; the new top line goes first.
    s.SetWindow(1, 2, W, L - 1);
    s.GotoXY(1, 1);
    s.InsLine();
    s.SetWindow(1, 1, W, L);
    DrawListerLine(1, lines_[static_cast<size_t>(top_)]);
  } else {
    for (int i = top_; i <= last; ++i) DrawListerLine(i - top_ + 1, lines_[static_cast<size_t>(i)]);
  }
  drawn_ = true;
  previous_top_ = top_;

  if (count_ >= L) {
    for (int row = 1; row <= L - 2; ++row) s.Put(W - 1, row, kBarChar, ui_.colors.StatusColor);
    const int64_t thumb = static_cast<int64_t>(top_) * (L - 3) / (count_ - (L - 2));
    s.Put(W - 1, static_cast<int>(thumb) + 1, '#', ui_.colors.MarkedTextColor);
  }
  DrawTitle();

  const uint8_t a = ui_.colors.StatusColor;
  int col = PutRow(s, 0, L - 1, "Command", a);
  col = PutRow(s, col, L - 1, std::string_view("\x10 ", 2), a);
  ClearRow(s, col, L - 1, a);
  s.SetTextAttr(ui_.colors.TextColor);
  s.GotoXY(10, L);
}

void Lister::FindInLister() {
  Screen& s = ui_.screen;
  const int L = Lines();
  const uint8_t a = ui_.colors.StatusColor;
  const int col = PutRow(s, 0, L - 1, "Find < ", a);
  ClearRow(s, col, L - 1, a);
  // The input is read on the command line alone, so that its echo and the
  // line end never move the rest of the screen.
  s.SetTextAttr(a);
  s.SetWindow(1, L, Columns(), L);
  s.GotoXY(col + 1, 1);
  // The term is kept upper-cased from here on: the lines drawn now stay on
  // the screen when the search then moves by one line, so they must
  // already show the term's occurrences in any case.
  term_ = UpperCase(ui_.console.ReadLine(PString::kCapacity));
  s.SetWindow(1, 1, Columns(), L);
  s.SetTextAttr(ui_.colors.TextColor);
  DrawLister();
  SearchAgain();
}

void Lister::SearchAgain() {
  Screen& s = ui_.screen;
  const int L = Lines();
  const int top_max = std::max(MaxTop(), 0);
  if (top_ == top_max) return;
  const uint8_t a = ui_.colors.StatusColor;
  int col = PutRow(s, 0, L - 1, "suche < ", a);
  col = PutRow(s, col, L - 1, term_.view(), a);
  ClearRow(s, col, L - 1, a);
  do {
    ++top_;
  } while (!LineHasTerm(top_) && top_ != top_max);
}

void OpenKeyHelpWindow(UiKit& ui) {
  Screen& s = ui.screen;
  const int L = ui.windows.ScreenMaxY() + 1;
  ui.OpenFramedWindow(2, 2, 78, L - 3);
  s.GotoXY(5, 1);
  s.Write(" Tastenbelegung: ");
  s.SetWindow(3, 3, 77, L - 4);
  s.GotoXY(1, 3);
}

void Lister::ShowListerKeys() {
  Screen& s = ui_.screen;
  OpenKeyHelpWindow(ui_);
  s.WriteLn("  ESC => Lister verlassen");
  s.WriteLn("    \x18 => Zeile hoch                       \x19 => Zeile runter");
  s.WriteLn("    \x1B => Bildschirm links                 \x1A => Bildschirm rechts");
  s.WriteLn("Bild\x18 => Bild auf                     Bild\x19 => Bild ab");
  s.WriteLn(" Pos1 => Dateianfang  ( tof )          Ende => Dateiende  ( eof )");
  s.WriteLn("    K => Umlautkonvertierung");
  s.WriteLn("    F => Textstelle suchen");
  s.WriteLn("    S => erneut suchen");
  s.WriteLn("");
  s.WriteLn(" " + std::to_string(bytes_used_) + " Bytes durch den Text besetzt!");
  s.WriteLn(" " + std::to_string(ui_.heap.LargestBlock()) + " Bytes frei");
  s.WriteLn(" " + std::to_string(count_) + " von maximal " + std::to_string(kListerMaxLines) +
            " Zeilen gelesen!");
  ui_.ReadKeyCode();
  ui_.windows.CloseWindow();
}

void RunLister(UiKit& ui, const FileSystem& fs, const PString& path) {
  Lister lister(ui, fs);
  lister.RunLister(path);
}

void RunLister(UiKit& ui, const FileSystem& fs, const PString& path, const ListerStart& start) {
  Lister lister(ui, fs);
  lister.RunLister(path, start);
}

}  // namespace velk
