// Code extraction: the scan over a ten-line window, block detection, the
// output files and their names.
#include "code/code_extraction.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {

PString CodeFileName(const CodeDefinition& code, const PString& code_name, int32_t part,
                     int32_t total) {
  PString name = (total == 0 || total == 1) ? code.SingleTemplate : code.MultiTemplate;
  FormatOne(name, code_name);
  FormatOne(name, FormatNumber(part));
  return name;
}

CodeExtractor::CodeExtractor(UiKit& ui, const FileSystem& fs, const std::vector<CodeDefinition>& codes,
                             const Scanner& scanner)
    : ui_(ui), fs_(fs), codes_(codes), scanner_(scanner) {}

void CodeExtractor::StartBlock(const CodeBlock& block) {
  const CodeDefinition& c = *block.code;
  Screen& s = ui_.screen;
  const PString& code_path = ui_.settings.CodePath;
  s.SetTextAttr(ui_.colors.FragmentMessageColor);
  s.WriteLn("Header Kodierer:" + c.Name.str());
  const PString& code_name = block.name;
  const int32_t part = block.part;
  const int32_t total = block.total;
  s.WriteLn("Name:" + code_name.str());
  s.WriteLn("Teil Nr.:" + FormatNumber(part).str());
  s.WriteLn("Teile Insgesammt:" + FormatNumber(total).str());

  // The name from the mail becomes one plain file name inside CodePath.  A
  // "%" in it would be taken by the second template step as the place of
  // the part number, so it becomes "_".
  std::string plain = SafeFileName(code_name);
  std::replace(plain.begin(), plain.end(), '%', '_');
  const PString safe_name(plain);
  auto form = [&](const PString& tmpl_name) { return PString(SafeFileName(tmpl_name)); };
  const PString formed = CodeFileName(c, safe_name, part, total);
  if (safe_name.empty()) ui_.FatalMessage("kann Datei " + code_path.str() + formed.str() + " nicht anlegen!");
  PString file_name = form(formed);
  s.WriteLn("Dateiname:" + code_path.str() + file_name.str());
  // Nothing is written through a symbolic link or into anything but a
  // regular file: a new name is created exclusively, and an existing file
  // (Increment 0) is emptied only when it is a regular file.  With
  // Increment 1 anything at a name takes it, so the counter goes on.
  int32_t counter = 0;
  std::set<std::string> named;  // the counter may come back to a name
  for (;;) {
    const std::string path = code_path.str() + file_name.str();
    const EntryKind kind = file_name.empty() ? EntryKind::kNone : KindOfEntry(fs_, path);
    const bool foreign = kind != EntryKind::kNone && kind != EntryKind::kFile;
    if (foreign && named.insert(path).second) ui_.ShowNotAFile(path);
    if (c.Increment == 1 && kind != EntryKind::kNone) {
      ++counter;
      PString next = c.MultiTemplate;
      FormatOne(next, safe_name);
      FormatOne(next, FormatNumber(counter));
      const PString tried = file_name;
      file_name = form(next);
      s.WriteLn("Datei schon vorhanden... incrmentiere");
      s.WriteLn("Dateiname:" + code_path.str() + file_name.str());
      // A template without a place for the counter gives the taken name
      // again and again: no free name can come, and the existing file is
      // not to be overwritten.
      if (file_name == tried) ui_.FatalMessage("kann Datei " + code_path.str() + file_name.str() + " nicht anlegen!");
      continue;
    }
    if (foreign) return;  // the block is not written
    const std::optional<std::string> host = file_name.empty() ? std::nullopt : fs_.HostPath(path);
    const int err = host ? out_.OpenOwn(*host, kind == EntryKind::kNone ? TextWriter::Own::kNew
                                                                         : TextWriter::Own::kOverwrite)
                         : dos::kPathNotFound;
    if (err == dos::kFileExists) continue;  // made since it was looked at: look again
    if (err != dos::kOk) ui_.FatalMessage("kann Datei " + path + " nicht anlegen!");
    written_.push_back(PString(path));
    return;
  }
}

void CodeExtractor::ExtractCodes(const PString& message_file) {
  if (message_file.empty()) return;
  Screen& s = ui_.screen;
  const int max_y = ui_.windows.ScreenMaxY();
  ui_.OpenFramedWindow(10, 8, 70, max_y - 8);

  ByteFile file;
  if (file.Open(fs_, message_file, ByteFile::Mode::kRead) != 0) {
    ui_.FatalMessage("Quelldatei " + message_file.str() + " nicht gefunden ");
  }
  PutOnFrame(s, 5, 1, "   code: " + message_file.str() + " ");
  s.SetWindow(11, 9, 69, max_y - 9);
  s.GotoXY(1, s.WindowHeight());

  {
    LineReader reader(file);
    CutCodes(reader, codes_, scanner_, *this);
  }
  file.Close();
  ui_.CloseWorkWindow();
}

void CodeExtractor::BlockBegins(const CodeBlock& block) {
  current_ = block.code;
  StartBlock(block);
  ui_.console.PresentWhileWorking();
}

void CodeExtractor::LineBegins() { ui_.progress.Spinner(10, 14, 7, ui_.colors.TextColor); }

void CodeExtractor::BlockLine(const PString& line, int line_number) {
  Screen& s = ui_.screen;
  if (line_number <= current_->ShowLines) {
    s.SetTextAttr(ui_.colors.TextColor);
    s.WriteLn(line);
  }
  if (out_.IsOpen()) {
    out_.WriteLn(line);
    if (out_.error() != 0) RunTimeError(out_.error());
  }
}

void CodeExtractor::BlockEnds(bool by_end_line) {
  // A block that refused its file has none open.
  if (out_.IsOpen()) {
    if (int err = out_.Close(); err != 0) RunTimeError(err);
  }
  if (!by_end_line) return;
  Screen& s = ui_.screen;
  s.SetTextAttr(ui_.colors.FragmentMessageColor);
  s.WriteLn("Code-Ende");
  ui_.console.PresentWhileWorking();
}

void CodeExtractor::ExtractCodesFromList(const CodeListAccess& list) {
  IndexTable& t = *list.table;
  if (t.count <= 0) return;
  auto path_of = [&list, &t](int i) {
    return PString(list.board_directory.str() + "\\" + t.records.file_name(static_cast<size_t>(i)).str());
  };
  if (t.marked_count == 0) {
    ExtractCodes(path_of(*list.cursor));
    return;
  }
  *list.cursor = 0;
  *list.top = 0;
  if (list.redraw_list) list.redraw_list();
  for (int i = 0; i < t.count; ++i) {
    if (t.records.mark(static_cast<size_t>(i)) == 1) ExtractCodes(path_of(i));
  }
  *list.cursor = t.count - 1;
}

}  // namespace velk
