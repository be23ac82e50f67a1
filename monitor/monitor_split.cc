// The monitor splitter: the walk over the matching captures (filing's
// wildcard walk), the progress window, the header recognition and the QSO
// table of one capture.
#include "monitor/monitor_split.h"

#include <string>

#include "filing/wildcard_iterator.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/scanner.h"
#include "text/strings.h"

namespace velk {

uint64_t QsoTable::Key(std::string_view from_call, std::string_view to_call) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over both calls and a separator
  auto mix = [&h](std::string_view s) {
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    h = (h ^ 0x100u) * 1099511628211ull;
  };
  mix(from_call);
  mix(to_call);
  return h;
}

int QsoTable::Find(std::string_view from_call, std::string_view to_call) const {
  const uint64_t key = Key(from_call, to_call);
  for (int k = count(); k >= 1; --k) {
    if (keys_[static_cast<size_t>(k - 1)] != key) continue;
    const QsoRecord& r = *records_[static_cast<size_t>(k - 1)];
    if (r.from_call == from_call && r.to_call == to_call) return k;
  }
  return 0;
}

int QsoTable::Add(QsoRecord record) {
  keys_.push_back(Key(record.from_call, record.to_call));
  records_.push_back(std::make_unique<QsoRecord>(std::move(record)));
  return count();
}

namespace {

constexpr std::string_view kHeaderPattern = "fm %s to %s ctl %3s";
constexpr std::string_view kHeaderStart = "fm ";  // every header begins so
constexpr size_t kOutputPathCapacity = 79;

// Window and indicator places (1-based window corners, 0-based cells).
constexpr int kWindowLeft = 8, kWindowTop = 6, kWindowRight = 68;
constexpr int kIndicatorColumn = 12;  // spinner and bar, 0-based
constexpr int kSpinnerRow = 5;        // the title line, 0-based
constexpr int kSpinnerEvery = 10;
constexpr int kBarWidth = 50;
constexpr int kBarSpaces = 52;

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// One capture file being split.  Everything here lives for that file only.
class CaptureSplitter {
 public:
  CaptureSplitter(const MonitorContext& ctx, const PString& file_name, const PString& output_path)
      : ctx_(ctx),
        kit_(ctx.kit),
        screen_(ctx.kit.screen),
        file_name_(file_name),
        output_path_(output_path.view(), kOutputPathCapacity),
        writer_(ctx.fs) {}
  ~CaptureSplitter() { kit_.heap.Give(heap_taken_); }
  CaptureSplitter(const CaptureSplitter&) = delete;
  CaptureSplitter& operator=(const CaptureSplitter&) = delete;

  void Run() {
    OpenProgressWindow();
    try {
      SplitLines();
      FinishAll();
    } catch (...) {
      // Whatever ends the program here, what frame tracking has written so
      // far reaches the disk, as it would have without the buffers; the
      // capture stays.
      DrainAllQuietly();
      throw;
    }
    if (kit_.settings.DeleteM) {
      const int err = DeleteFile(ctx_.fs, file_name_.view());
      if (err != dos::kOk) RunTimeError(err);
    }
    kit_.CloseWorkWindow();
  }

 private:
  void OpenProgressWindow() {
    const int bottom = screen_.WindowBottom() - 10;  // B: 0-based last row - 10
    kit_.OpenFramedWindow(kWindowLeft, kWindowTop, kWindowRight, bottom);
    screen_.GotoXY(5, 1);
    screen_.Write("   sortiere: " + file_name_.str() + " ");
    screen_.GotoXY(5, bottom - 5);
    screen_.Write(std::string(kBarSpaces, ' '));
    screen_.SetWindow(kWindowLeft + 1, kWindowTop + 1, kWindowRight - 1, bottom - 1);
    bar_row_ = screen_.WindowBottom() + 1;
    kit_.console.PresentWhileWorking();
  }

  void SplitLines() {
    ByteFile capture;
    const int err = capture.Open(ctx_.fs, file_name_.view(), ByteFile::Mode::kRead);
    if (err != dos::kOk) RunTimeError(err);
    const int64_t size = capture.Size();
    {
      LineReader reader(capture);
      PString line;
      Progress& progress = kit_.progress;
      while (!reader.Eof()) {
        // The spinner's drawing brings the window to the terminal.
        progress.Spinner(kSpinnerEvery, kIndicatorColumn, kSpinnerRow, kit_.colors.TextColor);
        reader.ReadTextLine(line);
        const int32_t percent =
            size > 0 ? static_cast<int32_t>(reader.Position() * 100 / size) : 100;
        progress.ProgressBar(percent, kBarWidth, kIndicatorColumn, bar_row_);
        Line(line);
      }
    }
    screen_.WriteLn();
    const int close_err = capture.Close();
    if (close_err != dos::kOk) RunTimeError(close_err);
  }

  void Line(const PString& line) {
    std::string_view ctl;
    if (line.view().starts_with(kHeaderStart)) ctl = ScanPatternView(line, kHeaderPattern);
    if (ctl.empty()) {
      if (has_frame_) AddFrameLine(table_.at(frame_qso_), frame_seq_, line);
      return;
    }
    // Any header line ends the current frame, of whatever frame and QSO.
    if (has_frame_) CloseFrame(table_.at(frame_qso_), frame_seq_, writer_);
    if (ctl[0] != 'I') return;
    // Sequence numbers run modulo 8, so an I frame header numbered 8 or 9
    // has no slot: it is treated as the header of a non-I frame, which has
    // ended the current frame above and starts nothing.
    if (ctl.size() >= 3 && (ctl[2] == '8' || ctl[2] == '9')) return;

    const Settings& settings = kit_.settings;
    const PString from(ScanPatternView(line, "fm %s"), kCallCapacity);
    const PString to(ScanPatternView(line, "fm %s to %s"), kCallCapacity);
    // An empty MyCall names no call; as a pattern it would match every call
    // and leave every frame out (and DeleteM would then delete the capture
    // with nothing written from it), so it excludes nothing.
    if (settings.ExcludeMyCall && !settings.MyCall.empty() &&
        (Matched(ScanPattern(from, settings.MyCall, settings.MyCall)) ||
         Matched(ScanPattern(to, settings.MyCall, settings.MyCall)))) {
      return;
    }
    const int s = (ctl.size() >= 3 && ctl[2] >= '0' && ctl[2] <= '7') ? ctl[2] - '0' : 0;
    has_frame_ = true;
    frame_seq_ = s;
    const int k = table_.Find(from, to);
    frame_qso_ = k != 0 ? k : StartQso(from, to, s);
  }

  int StartQso(const PString& from, const PString& to, int s) {
    const int k = table_.count() + 1;
    if (k > kMaxQsos) {
      DrainAll();
      kit_.FatalMessage("Maximal " + FormatNumber(kMaxQsos).str() + " QSOs");
    }
    if (kit_.heap.FreeBytes() - kQsoRecordBytes < 2 * static_cast<int64_t>(kit_.windows.ScreenBytes()) ||
        !kit_.heap.Take(kQsoRecordBytes)) {
      DrainAll();
      kit_.FatalMessage("kein freier Speicherplatz f\x81r " + FormatNumber(k).str() + " QSOs");
    }
    heap_taken_ += kQsoRecordBytes;

    const PString name = QsoFileName(ctx_.fs, output_path_.view(), to.view());
    QsoRecord record = NewQsoRecord(from.view(), to.view(), name.view(), s);
    record.pending.reserve(kQsoBufferBytes + 2 * kLongCapacity);
    writer_.Create(record, QsoFileHeader(from.view(), to.view(), file_name_.view(),
                                         ctx_.clock ? ctx_.clock() : LocalNow()));
    table_.Add(std::move(record));

    screen_.SetTextAttr(kit_.colors.FragmentMessageColor);
    screen_.WriteLn();
    screen_.WriteLn("QSO " + FormatNumber(k).str() + "  von " + from.str() + " mit " + to.str());
    screen_.WriteLn("Dateiname:" + name.str());
    return k;
  }

  // The end of the capture: the current frame ends as a header would end
  // it, then every QSO gets its last slots and its trailer, in number order.
  void FinishAll() {
    if (has_frame_) CloseFrame(table_.at(frame_qso_), frame_seq_, writer_);
    has_frame_ = false;
    for (int k = 1; k <= table_.count(); ++k) {
      QsoRecord& r = table_.at(k);
      FinishQso(r, writer_);
      writer_.Drain(r);
    }
    table_.Clear();
    kit_.heap.Give(heap_taken_);
    heap_taken_ = 0;
  }

  void DrainAll() {
    for (int k = 1; k <= table_.count(); ++k) writer_.Drain(table_.at(k));
  }

  void DrainAllQuietly() noexcept {
    for (int k = 1; k <= table_.count(); ++k) writer_.DrainQuietly(table_.at(k));
  }

  const MonitorContext& ctx_;
  UiKit& kit_;
  Screen& screen_;
  const PString file_name_;
  const PString output_path_;
  QsoTable table_;
  QsoFileWriter writer_;
  bool has_frame_ = false;  // there is a current frame
  int frame_qso_ = 0;       // its QSO's number
  int frame_seq_ = 0;       // its sequence number
  int bar_row_ = 0;         // 0-based row of the bottom frame line
  int64_t heap_taken_ = 0;
};

}  // namespace

void SplitMonitorCapture(const MonitorContext& ctx, const PString& file_name,
                         const PString& output_path) {
  CaptureSplitter splitter(ctx, file_name, output_path);
  splitter.Run();
}

void SplitMonitorFiles(const MonitorContext& ctx, const PString& name) {
  // The iterator lists the matches when the search starts, so QSO files
  // this walk creates are never split themselves.
  WildcardIterator matches(ctx.fs);
  while (matches.NextMatch(name)) {
    SplitMonitorCapture(ctx, matches.MatchPath(), ctx.kit.settings.QsoPath);
  }
}

}  // namespace velk
