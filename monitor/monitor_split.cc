// The monitor command's driver: the walk over the matching captures
// (filing's wildcard walk), the progress window, and the QSO files of one
// capture, whose lines the TNC-text reader turns into frames for the QSO
// splitter.
#include "monitor/monitor_split.h"

#include <string>
#include <vector>

#include "filing/wildcard_iterator.h"
#include "monitor/direwolf_text_reader.h"
#include "monitor/linux_text_reader.h"
#include "monitor/monitor_format.h"
#include "monitor/pcap_reader.h"
#include "monitor/tnc_text_reader.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/text_lines.h"
#include "text/strings.h"

namespace velk {

namespace {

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
class CaptureSplitter : public QsoSink {
 public:
  CaptureSplitter(const MonitorContext& ctx, const PString& file_name, const PString& output_path,
                  BatchTally* tally)
      : ctx_(ctx),
        tally_(tally),
        kit_(ctx.kit),
        screen_(ctx.kit.screen),
        file_name_(file_name),
        output_path_(output_path.str()),
        writer_(ctx.fs),
        splitter_(*this, Rules(ctx.kit.settings)) {}
  ~CaptureSplitter() override { kit_.heap.Give(heap_taken_); }
  CaptureSplitter(const CaptureSplitter&) = delete;
  CaptureSplitter& operator=(const CaptureSplitter&) = delete;

  void Run() {
    OpenProgressWindow();
    try {
      SplitLines();
      splitter_.Finish();
      kit_.heap.Give(heap_taken_);
      heap_taken_ = 0;
    } catch (...) {
      // Whatever ends the program here, what frame tracking has written so
      // far reaches the disk, as it would have without the buffers; the
      // capture stays.
      DrainAllQuietly();
      throw;
    }
    BatchTally none;
    BatchTally& tally = tally_ != nullptr ? *tally_ : none;
    ++tally.inputs_read;
    tally.made += qso_files_;
    if (kit_.settings.DeleteM) {
      if (InputMayGo(qso_files_, capture_size_)) {
        // The frames' only other copy goes once the QSO files are on disk.
        writer_.MakeDurable();
        const int err = DeleteFile(ctx_.fs, file_name_.view());
        if (err != dos::kOk) RunTimeError(err);
        ++tally.deleted;
      } else {
        tally.unused.push_back(file_name_.str());
      }
    }
    kit_.CloseWorkWindow();
    ReportSkipped();
  }

  // QsoSink.
  void BeginQso(int number, int open, QsoRecord& record) override {
    if (open > kMaxQsos) {
      DrainAll();
      kit_.FatalMessage("Maximal " + FormatNumber(kMaxQsos).str() + " QSOs");
    }
    if (kit_.heap.FreeBytes() - kQsoRecordBytes < 2 * static_cast<int64_t>(kit_.windows.ScreenBytes()) ||
        !kit_.heap.Take(kQsoRecordBytes)) {
      DrainAll();
      kit_.FatalMessage("kein freier Speicherplatz f\x81r " + FormatNumber(open).str() + " QSOs");
    }
    heap_taken_ += kQsoRecordBytes;

    writer_.Create(record, output_path_,
                   QsoFileHeader(record.from_call.view(), record.to_call.view(), file_name_.view(),
                                 ctx_.clock ? ctx_.clock() : LocalNow()),
                   [this](const std::string& name) { kit_.ShowNotAFile(name); });
    ++qso_files_;

    screen_.SetTextAttr(kit_.colors.FragmentMessageColor);
    screen_.WriteLn();
    screen_.WriteLn("QSO " + FormatNumber(number).str() + "  von " + record.from_call.str() + " mit " +
                    record.to_call.str());
    screen_.WriteLn("Dateiname:" + record.file_name);
  }
  void EndQso(QsoRecord& record) override { writer_.Drain(record); }
  void Write(QsoRecord& record, std::string_view bytes) override { writer_.Write(record, bytes); }

 private:
  static SplitRules Rules(const Settings& settings) {
    SplitRules rules;
    rules.my_call = settings.MyCall;
    rules.exclude_my_call = settings.ExcludeMyCall;
    return rules;
  }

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
    capture_size_ = size;
    switch (DetectMonitorFormat(ReadHead(capture))) {
      case MonitorFormat::kTncText:
        SplitTncText(capture, size);
        break;
      case MonitorFormat::kLinuxText: {
        LinuxTextReader reader(splitter_);
        SplitPrintout(capture, size, reader);
        break;
      }
      case MonitorFormat::kDirewolfText: {
        DirewolfTextReader reader(splitter_);
        SplitPrintout(capture, size, reader);
        break;
      }
      case MonitorFormat::kPcap:
        SplitPcap(capture.host_path(), size);
        break;
    }
    screen_.WriteLn();
    const int close_err = capture.Close();
    if (close_err != dos::kOk) RunTimeError(close_err);
  }

  // The capture's first bytes; the file stands at its start again.
  static std::string ReadHead(ByteFile& capture) {
    std::string head(kFormatProbeBytes, '\0');
    const int64_t n = capture.Read(head.data(), head.size());
    if (n < 0) RunTimeError(capture.error());
    head.resize(static_cast<size_t>(n));
    const int err = capture.Seek(0);
    if (err != dos::kOk) RunTimeError(err);
    return head;
  }

  // The spinner and the bar for one more line, read up to position.
  void Progressed(int64_t position, int64_t size) {
    // The spinner's drawing brings the window to the terminal.
    Progress& progress = kit_.progress;
    progress.Spinner(kSpinnerEvery, kIndicatorColumn, kSpinnerRow, kit_.colors.TextColor);
    const int32_t percent = size > 0 ? static_cast<int32_t>(position * 100 / size) : 100;
    progress.ProgressBar(percent, kBarWidth, kIndicatorColumn, bar_row_);
  }

  // A terminal's monitor text, through the line reader.
  void SplitTncText(ByteFile& capture, int64_t size) {
    LineReader reader(capture);
    TncTextReader tnc(splitter_);
    PString line;
    while (!reader.Eof()) {
      reader.ReadTextLine(line);
      Progressed(reader.Position(), size);
      tnc.Line(line.view());
    }
  }

  // A tool's printout: lines of any length, LF, CR LF or CR.
  template <class Reader>
  void SplitPrintout(ByteFile& capture, int64_t size, Reader& reader) {
    PrintoutLines lines;
    std::string block(LineReader::kBufferSize, '\0');
    int64_t position = 0;
    auto line = [&](std::string_view l) {
      Progressed(position, size);
      reader.Line(l);
    };
    for (;;) {
      const int64_t n = capture.Read(block.data(), block.size());
      if (n < 0) RunTimeError(capture.error());
      if (n == 0) break;
      position += n;
      lines.Feed(std::string_view(block.data(), static_cast<size_t>(n)), line);
    }
    lines.End(line);
    reader.End();
    skipped_ += reader.skipped();
  }

  // What could not be split, in a box (standard error without a terminal).
  void ReportSkipped() {
    for (const std::string& note : notes_) kit_.ShowMessage(note);
    if (skipped_ > 0) {
      kit_.ShowMessage(std::to_string(skipped_) + " unlesbare Frames \x81" "bersprungen");
    }
    if (splitter_.counts().modulo128 > 0) {
      kit_.ShowMessage(std::to_string(splitter_.counts().modulo128) +
                       " Frames aus Modulo-128-Verbindungen (SABME) nicht sortiert");
    }
  }

  // An AX.25 pcap file, through libpcap.
  void SplitPcap(const std::string& host_path, int64_t size) {
    PcapReader reader;
    if (!reader.OpenFile(host_path)) {
      notes_.push_back("pcap-Datei nicht lesbar: " + reader.error());
      return;
    }
    if (!reader.Ax25()) {
      notes_.push_back("pcap-Datei mit Linktyp " + std::to_string(reader.counts().link_type) +
                       ": keine AX.25-Frames (3, 202)");
      return;
    }
    reader.ReadAll(splitter_, [this, size](int64_t position) { Progressed(position, size); });
    skipped_ += reader.counts().malformed;
  }

  void DrainAll() {
    QsoTable& table = splitter_.table();
    for (int k = 1; k <= table.count(); ++k) writer_.Drain(table.at(k));
  }

  void DrainAllQuietly() noexcept {
    QsoTable& table = splitter_.table();
    for (int k = 1; k <= table.count(); ++k) writer_.DrainQuietly(table.at(k));
  }

  const MonitorContext& ctx_;
  BatchTally* tally_;
  UiKit& kit_;
  Screen& screen_;
  const PString file_name_;
  const std::string output_path_;
  QsoFileWriter writer_;
  QsoSplitter splitter_;
  int bar_row_ = 0;  // 0-based row of the bottom frame line
  int64_t heap_taken_ = 0;
  int64_t capture_size_ = 0;
  int qso_files_ = 0;  // QSO files made from this capture
  int64_t skipped_ = 0;  // frames of the capture that could not be read
  std::vector<std::string> notes_;  // why nothing could be read
};

}  // namespace

void SplitMonitorCapture(const MonitorContext& ctx, const PString& file_name,
                         const PString& output_path, BatchTally* tally) {
  CaptureSplitter splitter(ctx, file_name, output_path, tally);
  splitter.Run();
}

BatchTally SplitMonitorFiles(const MonitorContext& ctx, const PString& name) {
  // The iterator lists the matches when the search starts, so QSO files
  // this walk creates are never split themselves.
  BatchTally tally;
  WildcardIterator matches(ctx.fs);
  while (matches.NextMatch(name)) {
    SplitMonitorCapture(ctx, matches.MatchPath(), ctx.kit.settings.QsoPath, &tally);
  }
  return tally;
}

}  // namespace velk
