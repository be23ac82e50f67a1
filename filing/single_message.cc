// Adding a single text file as a message.
#include "platform/program_end.h"
#include "filing/filing.h"
#include "text/line_reader.h"
#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {
namespace {

constexpr size_t kPreviewWidth = 74;

}  // namespace

void Filing::AddSingleMessage(const PString& source_file) {
  if (source_file.empty()) return;
  Screen& screen = ui_.screen;
  Console& console = ui_.console;
  const ColorScheme& colors = ui_.colors;
  const int m = ui_.windows.ScreenMaxY();

  ui_.windows.OpenWindow(3, 4, 78, m - 3);
  screen.SetTextAttr(colors.TextColor);
  ui_.windows.DrawFrame();
  screen.GotoXY(5, 1);
  WriteClipped(screen, (PString(" Nachricht Hinzuf\x81gen : ") + source_file.view() + " ").view());

  screen.SetWindow(4, 5, 77, m - 4);
  screen.ClrScr();
  const int h = m - 8;  // rows of the text area

  ByteFile source;
  if (source.Open(fs_, source_file.view(), ByteFile::Mode::kRead) != 0) {
    ui_.ShowMessage((PString("Fehler beim \x99" "ffnen der Datei: ") + source_file.view()).view());
    ui_.windows.CloseWindow();
    return;
  }
  const DosDateTime when = UnpackDosTime(source.DosTime());
  const PString date = DateText(when.year, when.month, when.day);
  {
    LineReader reader(source);
    PString line;
    for (int i = 1; i <= h - 9 && !reader.Eof(); ++i) {
      reader.ReadTextLine(line);
      screen.GotoXY(1, i);
      screen.Write(line.view().substr(0, std::min(line.size(), kPreviewWidth)));
    }
  }
  source.Close();

  screen.GotoXY(1, h - 8);
  screen.SetTextAttr(colors.StatusColor);
  screen.ClrEol();
  screen.SetTextAttr(colors.TextColor);

  screen.GotoXY(1, h - 7);
  screen.Write("Rubrik: ");
  PString answer(console.ReadLine(255));
  if (answer.empty()) {
    ++tally_.inputs_read;
    if (settings_.DeleteA) tally_.unused.push_back(source_file.str());
    ui_.ShowMessage("Nachricht nicht hinzugef\x81gt !!!");
    ui_.windows.CloseWindow();
    return;
  }
  // The board as it will be named on disk (outside input made safe).
  const PString board = SafeBoardName(answer.view());
  screen.Write("de Call: ");
  PString call = UpperCase(console.ReadLine(255));
  call.Cut(6);
  screen.Write("Beschreibung: ");
  const PString description(console.ReadLine(255));

  // "*** " and the call together fill ten places: "*** QQ1AB " for QQ1AB.
  PString header = PadRight((PString("*** ") + call.view()).view(), 10) + " - " + date.view() +
                   " - " + board.view();

  screen.GotoXY(1, h - 4);
  screen.SetTextAttr(colors.StatusColor);
  screen.ClrEol();
  screen.SetTextAttr(colors.TextColor);
  screen.GotoXY(1, h - 3);
  WriteClipped(screen, header.view());
  screen.GotoXY(1, h - 1);
  WriteClipped(screen, description.view());
  // The window as it stays while the file is copied.
  console.Present();

  const PString path = store_.NewMessagePath(board.view());
  if (path.empty()) {
    // The board cannot take mail (named in a message): the file stays.
    ++tally_.inputs_read;
    ui_.CloseWorkWindow();
    return;
  }
  TextWriter out;
  int err = store_.CreateMessageFile(path.view(), out);
  if (err != 0) RunTimeError(err);
  out.WriteLn(header.view());
  out.WriteLn();
  out.WriteLn();
  out.WriteLn(description.view());

  err = source.Open(fs_, source_file.view(), ByteFile::Mode::kRead);
  if (err != 0) RunTimeError(err);
  {
    LineReader reader(source);
    PString line;
    while (!reader.Eof()) {
      reader.ReadTextLine(line);
      out.WriteLn(line.view());
    }
  }
  source.Close();
  err = out.Close();
  if (err != 0) RunTimeError(err);

  // The record first: the source goes only when everything made from it
  // is written and on the disk.
  const bool filed = store_.AppendIndexRecord(path.view()) && store_.MakeDurable();
  ++tally_.inputs_read;
  if (filed) {
    ++tally_.made;
    tally_.boards.insert(store_.list().Current().name.str());
  }
  if (settings_.DeleteA && filed) {
    err = DeleteFile(fs_, source_file.view());
    if (err != 0) RunTimeError(err);
    ++tally_.deleted;
  }
  ui_.CloseWorkWindow();
}

}  // namespace velk
