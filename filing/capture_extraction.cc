// Capture extraction: the mails of one capture file into their boards.
#include <cstring>
#include <vector>

#include "filing/filing.h"
#include "filing/rest_capture.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/line_window.h"
#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {
namespace {

// A pattern with the literal characters every line it matches begins with.
struct QuickPattern {
  const PString* pattern = nullptr;
  PString prefix;
  int line = 0;  // window line it is tried on (headers only)
};

struct QuickPrompt {
  QuickPattern p;
  uint8_t mode = 0;
};

struct QuickHeader {
  const HeaderDefinition* h = nullptr;
  QuickPattern id;
  std::vector<QuickPattern> match;  // in definition order, tried last first
};

QuickPattern Quick(const Scanner& scanner, const PString& pattern, int line = 0) {
  return QuickPattern{&pattern, scanner.Prefix(pattern.view()), line};
}

std::vector<QuickPrompt> QuickPrompts(const Scanner& scanner,
                                      const std::vector<PromptDefinition>& prompts) {
  std::vector<QuickPrompt> out;
  out.reserve(prompts.size());
  for (const PromptDefinition& p : prompts) out.push_back({Quick(scanner, p.Pattern), p.Mode});
  return out;
}

bool Fits(const Scanner& scanner, const QuickPattern& q, const PString& text, PString* result) {
  // Most lines fail on the first character: no call for the comparison.
  const size_t n = q.prefix.size();
  if (n != 0 && (text.size() < n || text[0] != q.prefix[0] ||
                 std::memcmp(text.data(), q.prefix.data(), n) != 0)) {
    return false;
  }
  PString r = scanner.Scan(text.view(), q.pattern->view());
  if (!Matched(r)) return false;
  if (result != nullptr) *result = r;
  return true;
}

}  // namespace

int32_t Filing::ExtractCapture(const PString& capture_file) {
  if (capture_file.empty()) return 0;
  Screen& screen = ui_.screen;
  const ColorScheme& colors = ui_.colors;
  const int bottom = ui_.windows.ScreenMaxY() - 8;  // B, 1-based

  ui_.OpenFramedWindow(10, 8, 70, bottom);

  ByteFile capture;
  if (capture.Open(fs_, capture_file.view(), ByteFile::Mode::kRead) != 0) {
    ui_.FatalMessage((PString("Quelldatei ") + capture_file.view() + " nicht gefunden ").view());
  }

  if (observer_ != nullptr) observer_->CaptureBegins(capture_file, extraction_call_);
  screen.GotoXY(5, 1);
  WriteClipped(screen, (PString("   extrakiere: ") + capture_file.view() + " ").view());
  screen.GotoXY(5, bottom - 8 + 1);
  WriteClipped(screen, (PString(" CALL: ") + extraction_call_.view() + " ").view());

  // The text area inside the frame; output scrolls it upwards.
  screen.SetWindow(11, 9, 69, bottom - 1);
  const int last_row = bottom - 1 - 9 + 1;
  screen.GotoXY(1, last_row);

  // What each definition must begin with, worked out once for this run.
  const std::vector<QuickPrompt> global_prompts = QuickPrompts(scanner_, definitions_.PromptTable);
  std::vector<QuickHeader> headers;
  std::vector<std::vector<QuickPrompt>> header_prompts;
  headers.reserve(definitions_.HeaderTable.size());
  for (const HeaderDefinition& h : definitions_.HeaderTable) {
    QuickHeader q;
    q.h = &h;
    q.id = Quick(scanner_, h.IdPattern, h.IdLine);
    for (const LinePattern& m : h.MatchLines) q.match.push_back(Quick(scanner_, m.Pattern, m.Line));
    headers.push_back(std::move(q));
    header_prompts.push_back(QuickPrompts(scanner_, h.Prompts));
  }

  int32_t total_characters = 0;
  int mails = 0;
  bool in_message = false;
  int current_header = -1;  // index into the header table; none yet
  PString message_path;
  TextWriter message;
  int line_number = 0;
  int32_t message_characters = 0;
  // A mail whose board had no room goes into the rest capture instead;
  // the line that ends it is kept as it stood in the capture.
  RestCapture rest;
  bool set_aside = false;
  bool ended_set_aside = false;  // line 0 ended a mail set aside
  PString ender;

  int64_t line_index = 0;  // of line 0 in the capture, from 0
  int64_t lines_read = 0;  // lines of the capture; the window then runs on empty lines
  auto finish_message = [&](MailEnd how) {
    in_message = false;
    PString filed;
    // A mail for a board that refused it was not written.
    if (message.IsOpen()) {
      int err = message.Close();
      if (err != 0) RunTimeError(err);
      // The path NewMessagePath gave: the number the message is filed
      // under unless another run takes it meanwhile.
      if (store_.AppendIndexRecord(message_path.view())) filed = message_path;
      if (!filed.empty()) {
        total_characters += message_characters;
        ++mails;
        tally_.boards.insert(store_.list().Current().name.str());
      }
    }
    if (observer_ != nullptr) observer_->MailEnds(line_index + 1, how, filed);
    screen.SetTextAttr(colors.TextColor);
    screen.GotoXY(1, last_row);
    screen.ClrEol();
  };

  // A prompt that fits line 0 ends the mail; mode 1 replaces the line.
  // header: whose prompts they are (-1: the PROMPTS block's).
  auto apply_prompts = [&](const std::vector<QuickPrompt>& prompts, int header, PString& line0) {
    PString result;
    for (size_t i = 0; i < prompts.size(); ++i) {
      const QuickPrompt& p = prompts[i];
      if (!Fits(scanner_, p.p, line0, &result)) {
        if (observer_ != nullptr) observer_->PromptMissed(line_index + 1, header, i, line0);
        continue;
      }
      if (observer_ != nullptr) observer_->PromptFits(line_index + 1, header, i, in_message || set_aside);
      if (in_message) finish_message(MailEnd::kPrompt);
      if (set_aside) {
        set_aside = false;
        ended_set_aside = true;
      }
      if (p.mode == 1) line0 = result;
    }
  };

  {
    LineReader reader(capture);
    LineWindow window(reader);
    lines_read = window.LinesRead();

    for (; window.Next(); ++line_index) {
      ui_.progress.Spinner(10, 14, 7, colors.TextColor);
      lines_read = window.LinesRead();
      PString& line0 = window.Current();
      if (set_aside) ender = line0;
      ended_set_aside = false;

      apply_prompts(global_prompts, -1, line0);
      if (current_header >= 0) {
        apply_prompts(header_prompts[static_cast<size_t>(current_header)], current_header, line0);
      }
      bool header = false;

      for (size_t k = 0; k < headers.size(); ++k) {
        const QuickHeader& q = headers[k];
        if (!Fits(scanner_, q.id, window.At(q.id.line), nullptr)) {
          if (observer_ != nullptr) observer_->HeaderMissed(line_index + 1, k, -1, window.At(q.id.line));
          continue;
        }
        bool all = true;
        for (size_t m = q.match.size(); m > 0 && all; --m) {
          all = Fits(scanner_, q.match[m - 1], window.At(q.match[m - 1].line), nullptr);
          if (!all && observer_ != nullptr) {
            observer_->HeaderMissed(line_index + 1, k, static_cast<int>(m - 1), window.At(q.match[m - 1].line));
          }
        }
        if (!all) continue;

        const HeaderDefinition& h = *q.h;
        if (in_message) finish_message(MailEnd::kNextMail);
        set_aside = false;
        header = true;
        screen.SetTextAttr(colors.FragmentMessageColor);
        screen.WriteLn();
        screen.WriteLn((PString("Header BBS-System:") + h.Name.view()).view());
        PString title = scanner_.Scan(window.At(h.TitleLine).view(), h.TitlePattern.view());
        screen.WriteLn((PString("Nachrichtenname: ") + title.view()).view());

        PString board = scanner_.Scan(window.At(h.BoardLine).view(), h.BoardPattern.view());
        BoardLimit full = BoardLimit::kNone;
        message_path = store_.NewMessagePath(board.view(), &full);
        current_header = static_cast<int>(k);
        line_number = 0;
        if (observer_ != nullptr) observer_->MailBegins(line_index + 1, k, board, title, message_path, full);
        if (full != BoardLimit::kNone) {
          const PString name = SafeBoardName(board.view());
          screen.WriteLn(BoardLimitText(full, name.view()).view());
          rest.StartMail(name, full);
          set_aside = true;
        } else {
          // An empty path: the board refused the mail (and named why); its
          // lines are passed over.
          if (!message_path.empty()) {
            int err = store_.CreateMessageFile(message_path.view(), message);
            if (err != 0) RunTimeError(err);
          }
          in_message = true;
          message_characters = 0;
        }
        screen.SetTextAttr(colors.TextColor);
        break;
      }
      // A prompt line after a mail set aside goes with it, unless the line
      // begins a mail of its own.
      if (ended_set_aside && !header && line_index < lines_read) rest.AddLine(ender.view());

      if (in_message || (set_aside && line_index < lines_read)) {
        const HeaderDefinition& h = definitions_.HeaderTable[static_cast<size_t>(current_header)];
        if (line_number <= h.ShowLines) {
          screen.SetTextAttr(colors.TextColor);
          screen.WriteLn(line0.view());
        }
        ++line_number;
        if (in_message) {
          if (message.IsOpen()) message.WriteLn(line0.view());
          if (observer_ != nullptr) observer_->MailLine(line0);
          message_characters += static_cast<int32_t>(line0.size());
        } else {
          rest.AddLine(line0.view());
        }
      }
    }
    if (in_message) finish_message(MailEnd::kEndOfFile);
  }

  const int64_t capture_size = capture.Size();
  int err = capture.Close();
  if (err != 0) RunTimeError(err);
  ++tally_.inputs_read;
  tally_.made += mails;
  tally_.characters += total_characters;
  std::string rest_path;
  if (!rest.empty()) {
    // Written and synced before the capture may go (a dry run only names it).
    rest_path = dry_ ? rest.FreePath(fs_, capture_file.view()) : rest.Write(fs_, capture_file.view());
    ReportNoRoom(rest, rest_path);
    tally_.set_aside += rest.mails();
    ++tally_.rest_files;
  }
  if (observer_ != nullptr) observer_->CaptureEnds(lines_read, rest_path);
  // Everything filed from the capture reaches the disk; a mail its board
  // refused keeps the capture.
  const bool all_filed = store_.MakeDurable();
  if (settings_.DeleteX && all_filed && !dry_) {
    // A mail set aside is as safe as one filed: the rest file holds it.
    if (InputMayGo(mails + rest.mails(), capture_size)) {
      // Only what is on the disk may replace the capture.
      err = DeleteFile(fs_, capture_file.view());
      if (err != 0) RunTimeError(err);
      ++tally_.deleted;
    } else {
      tally_.unused.push_back(capture_file.str());
    }
  }
  ui_.CloseWorkWindow();
  return total_characters;
}

void Filing::ReportNoRoom(const RestCapture& rest, std::string_view rest_path) {
  Screen& screen = ui_.screen;
  screen.SetTextAttr(ui_.colors.FragmentMessageColor);
  for (const RestCapture::FullBoard& full : rest.full()) {
    const std::string text = RestCapture::NoRoomText(full, rest_path);
    screen.WriteLn();
    screen.WriteLn(text);
    // Without a terminal every line goes to standard error whole (a box
    // would cut a long path).
    if (ui_.console.Headless()) ui_.console.ErrorLine(text);
  }
  screen.SetTextAttr(ui_.colors.TextColor);
  // On a terminal one box for the capture, however many boards had no
  // room, short enough to show the rest file's name; the window above it
  // names the boards.
  if (!ui_.console.Headless()) {
    const int n = rest.mails();
    ui_.ShowMessage(std::to_string(n) + (n == 1 ? " Nachricht" : " Nachrichten") +
                    " zur\x81" "ckgestellt: Rest in " + std::string(rest_path));
  }
}

}  // namespace velk
