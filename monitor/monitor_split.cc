// The monitor command's driver: the walk over the matching captures
// (filing's wildcard walk), the progress window, and the QSO files of one
// capture, whose lines the TNC-text reader turns into frames for the QSO
// splitter.
#include "monitor/monitor_split.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wildcard_iterator.h"
#include "monitor/direwolf_text_reader.h"
#include "monitor/kiss_live.h"
#include "monitor/linux_text_reader.h"
#include "monitor/monitor_format.h"
#include "monitor/pcap_reader.h"
#include "monitor/qso_file_sink.h"
#include "monitor/tnc_text_reader.h"
#include "platform/program_end.h"
#include "text/line_reader.h"
#include "text/text_lines.h"
#include "text/strings.h"

namespace velk {

namespace {

// Indicator places (0-based cells).
constexpr int kIndicatorColumn = 12;  // spinner and bar
constexpr int kSpinnerRow = 5;        // the title line
constexpr int kSpinnerEvery = 10;
constexpr int kBarWidth = 50;

// One capture file being split.  Everything here lives for that file only.
class CaptureSplitter {
 public:
  CaptureSplitter(const MonitorContext& ctx, const PString& file_name, const PString& output_path,
                  BatchTally* tally)
      : ctx_(ctx),
        tally_(tally),
        kit_(ctx.kit),
        file_name_(file_name),
        sink_(ctx, file_name.str(), output_path.str()),
        splitter_(sink_, Rules(ctx.kit.settings)) {
    sink_.SetTable(&splitter_.table());
  }
  CaptureSplitter(const CaptureSplitter&) = delete;
  CaptureSplitter& operator=(const CaptureSplitter&) = delete;

  void Run() {
    if (ctx_.observer != nullptr) ctx_.observer->CaptureBegins(file_name_);
    sink_.OpenWindow();
    try {
      SplitLines();
      splitter_.Finish();
    } catch (...) {
      // Whatever ends the program here, what frame tracking has written so
      // far reaches the disk, as it would have without the buffers; the
      // capture stays.
      sink_.DrainAllQuietly();
      throw;
    }
    BatchTally none;
    BatchTally& tally = tally_ != nullptr ? *tally_ : none;
    ++tally.inputs_read;
    tally.made += sink_.qso_files();
    if (ctx_.observer != nullptr) ctx_.observer->CaptureEnds();
    if (kit_.settings.DeleteM && !ctx_.dry) {
      if (InputMayGo(sink_.qso_files(), capture_size_)) {
        // The frames' only other copy goes once the QSO files are on disk.
        sink_.writer().MakeDurable();
        const int err = DeleteFile(ctx_.fs, file_name_.view());
        if (err != dos::kOk) RunTimeError(err);
        ++tally.deleted;
      } else {
        tally.unused.push_back(file_name_.str());
      }
    }
    kit_.CloseWorkWindow();
    ShowSplitNotes(kit_, notes_, skipped_, splitter_.counts().modulo128);
  }

 private:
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
    kit_.screen.WriteLn();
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
    // The bar changes only with the percentage: it is asked again once the
    // position reaches the next one (the first line always asks).
    if (position < next_percent_at_) return;
    const int32_t percent = size > 0 ? static_cast<int32_t>(position * 100 / size) : 100;
    progress.ProgressBar(percent, kBarWidth, kIndicatorColumn, sink_.bar_row());
    // The least position whose percentage is above this one.
    next_percent_at_ = size > 0 && percent < 100 ? ((percent + 1) * size + 99) / 100 : INT64_MAX;
  }

  // A terminal's monitor text, through the line reader.
  void SplitTncText(ByteFile& capture, int64_t size) {
    LineReader reader(capture);
    TncTextReader tnc(splitter_);
    for (int64_t line_no = 1; !reader.Eof(); ++line_no) {
      const std::string_view line = reader.ReadTextLineView();
      Progressed(reader.Position(), size);
      sink_.SetLine(line_no);
      tnc.Line(line);
    }
  }

  // A tool's printout: lines of any length, LF, CR LF or CR.
  template <class Reader>
  void SplitPrintout(ByteFile& capture, int64_t size, Reader& reader) {
    PrintoutLines lines;
    std::string block(LineReader::kBufferSize, '\0');
    int64_t position = 0;
    int64_t line_no = 0;
    auto line = [&](std::string_view l) {
      Progressed(position, size);
      sink_.SetLine(++line_no);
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

  static SplitRules Rules(const Settings& settings) {
    SplitRules rules;
    rules.my_call = settings.MyCall;
    rules.exclude_my_call = settings.ExcludeMyCall;
    return rules;
  }

  const MonitorContext& ctx_;
  BatchTally* tally_;
  UiKit& kit_;
  const PString file_name_;
  QsoFileSink sink_;
  QsoSplitter splitter_;
  int64_t capture_size_ = 0;
  int64_t next_percent_at_ = 0;  // Progressed: where the bar is asked next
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
  std::string host, port;
  if (ParseKissSource(name.view(), &host, &port)) return RunKissMonitor(ctx, name.view());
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
