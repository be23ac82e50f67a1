// Capture extraction: the mails of one capture file into their boards.
#include "filing/filing.h"
#include "filing/mail_cutter.h"
#include "filing/rest_capture.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/strings.h"
#include "ui/screen_text.h"

namespace velk {

// The cutter's sink for one capture: draws the window, files each mail
// into its board or sets it aside, and tells the observer.
class Filing::CaptureRun : public MailSink {
 public:
  CaptureRun(Filing& filing, const PString& capture_file, int last_row)
      : f_(filing), screen_(filing.ui_.screen), colors_(filing.ui_.colors), last_row_(last_row),
        rest_(filing.fs_, capture_file.view(), filing.dry_) {}

  void LineBegins() override { f_.ui_.progress.Spinner(10, 14, 7, colors_.TextColor); }

  MailRoute MailBegins(const MailStart& mail) override {
    const HeaderDefinition& h = *mail.definition;
    screen_.SetTextAttr(colors_.FragmentMessageColor);
    screen_.WriteLn();
    screen_.WriteLn((PString("Header BBS-System:") + h.Name.view()).view());
    screen_.WriteLn((PString("Nachrichtenname: ") + mail.title.view()).view());

    BoardLimit full = BoardLimit::kNone;
    // The number the run knows free: the store moves the mail on when
    // another run or hand took it meanwhile.
    message_path_ = f_.store_.NextMessagePath(mail.board.view(), &full);
    show_lines_ = h.ShowLines;
    if (f_.observer_ != nullptr) {
      f_.observer_->MailBegins(mail.line, mail.header, mail.board, mail.title, message_path_, full);
    }
    if (full != BoardLimit::kNone) {
      const PString name = SafeBoardName(mail.board.view());
      screen_.WriteLn(BoardLimitText(full, name.view()).view());
      rest_.StartMail(name, full);
      route_ = MailRoute::kSetAside;
    } else {
      // An empty path: the board refused the mail (and named why); its
      // lines are passed over.
      if (!message_path_.empty()) {
        int err = f_.store_.CreateMessageFile(message_path_.view(), message_);
        if (err != 0) RunTimeError(err);
      }
      message_characters_ = 0;
      route_ = MailRoute::kBoard;
    }
    screen_.SetTextAttr(colors_.TextColor);
    return route_;
  }

  void MailLine(const PString& line, int index) override {
    if (index <= show_lines_) {
      screen_.SetTextAttr(colors_.TextColor);
      screen_.WriteLn(line.view());
    }
    if (route_ == MailRoute::kSetAside) {
      rest_.AddLine(line.view());
      return;
    }
    if (message_.IsOpen()) message_.WriteLn(line.view());
    if (f_.observer_ != nullptr) f_.observer_->MailLine(line);
    message_characters_ += static_cast<int32_t>(line.size());
  }

  void MailEnds(int64_t line, MailEnd how) override {
    // A mail set aside stays in the rest capture until the capture ends.
    if (route_ == MailRoute::kSetAside) return;
    PString filed;
    // A mail for a board that refused it was not written.
    if (message_.IsOpen()) {
      int err = message_.Close();
      if (err != 0) RunTimeError(err);
      // The path NextMessagePath gave: the number the message is filed
      // under unless another run takes it meanwhile.
      if (f_.store_.AppendIndexRecord(message_path_.view())) filed = message_path_;
      if (!filed.empty()) {
        characters_ += message_characters_;
        ++mails_;
        f_.tally_.boards.insert(f_.store_.list().Current().name.str());
      }
    }
    if (f_.observer_ != nullptr) f_.observer_->MailEnds(line, how, filed);
    screen_.SetTextAttr(colors_.TextColor);
    screen_.GotoXY(1, last_row_);
    screen_.ClrEol();
  }

  void SetAsidePromptLine(const PString& line) override { rest_.AddLine(line.view()); }

  // A mail whose board had no room goes into the rest capture instead.
  RestCapture& rest() { return rest_; }
  int mails() const { return mails_; }
  int32_t characters() const { return characters_; }

 private:
  Filing& f_;
  Screen& screen_;
  const ColorScheme& colors_;
  const int last_row_;
  RestCapture rest_;
  MailRoute route_ = MailRoute::kBoard;  // of the mail begun last
  PString message_path_;
  TextWriter message_;
  int show_lines_ = 0;
  int32_t message_characters_ = 0;
  int mails_ = 0;
  int32_t characters_ = 0;
};

int32_t Filing::ExtractCapture(const PString& capture_file) {
  if (capture_file.empty()) return 0;
  Screen& screen = ui_.screen;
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

  CaptureRun run(*this, capture_file, last_row);
  int64_t lines_read = 0;
  {
    LineReader reader(capture);
    lines_read = MailCutter(definitions_, scanner_).Cut(reader, run, observer_);
  }
  RestCapture& rest = run.rest();
  const int mails = run.mails();
  const int32_t total_characters = run.characters();

  const int64_t capture_size = capture.Size();
  int err = capture.Close();
  if (err != 0) RunTimeError(err);
  ++tally_.inputs_read;
  tally_.made += mails;
  tally_.characters += total_characters;
  std::string rest_path;
  if (!rest.empty()) {
    // Written and synced before the capture may go (a dry run only names it).
    rest_path = dry_ ? rest.FreePath() : rest.Write();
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
