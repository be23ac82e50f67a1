// The QSO files, the working window and the heap of a monitor run.
#include "monitor/qso_file_sink.h"

#include <ctime>

#include "text/strings.h"

namespace velk {

namespace {

// Window places (1-based window corners, 0-based cells).
constexpr int kWindowLeft = 8, kWindowTop = 6, kWindowRight = 68;
constexpr int kBarSpaces = 52;

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

QsoFileSink::QsoFileSink(const MonitorContext& ctx, std::string source_name, std::string output_path)
    : ctx_(ctx),
      kit_(ctx.kit),
      source_name_(std::move(source_name)),
      output_path_(std::move(output_path)),
      writer_(ctx.fs, ctx.dry) {}

QsoFileSink::~QsoFileSink() { kit_.heap.Give(heap_taken_); }

void QsoFileSink::OpenWindow() {
  Screen& screen = kit_.screen;
  const int bottom = screen.WindowBottom() - 10;  // B: 0-based last row - 10
  kit_.OpenFramedWindow(kWindowLeft, kWindowTop, kWindowRight, bottom);
  screen.GotoXY(5, 1);
  screen.Write("   sortiere: " + source_name_ + " ");
  screen.GotoXY(5, bottom - 5);
  screen.Write(std::string(kBarSpaces, ' '));
  screen.SetWindow(kWindowLeft + 1, kWindowTop + 1, kWindowRight - 1, bottom - 1);
  bar_row_ = screen.WindowBottom() + 1;
  kit_.console.PresentWhileWorking();
}

void QsoFileSink::BeginQso(int number, int open, QsoRecord& record) {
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
                 QsoFileHeader(record.from_call.view(), record.to_call.view(), source_name_,
                               ctx_.clock ? ctx_.clock() : LocalNow()),
                 [this](const std::string& name) { kit_.ShowNotAFile(name); });
  ++qso_files_;
  if (ctx_.observer != nullptr) ctx_.observer->QsoBegins(number, record);

  Screen& screen = kit_.screen;
  screen.SetTextAttr(kit_.colors.FragmentMessageColor);
  screen.WriteLn();
  screen.WriteLn("QSO " + FormatNumber(number).str() + "  von " + record.from_call.str() + " mit " +
                 record.to_call.str());
  screen.WriteLn("Dateiname:" + record.file_name);
}

void QsoFileSink::EndQso(QsoRecord& record) {
  writer_.Drain(record);
  if (ctx_.observer != nullptr) ctx_.observer->QsoEnds(record);
  // The record is freed right after: its share of the heap comes back.
  kit_.heap.Give(kQsoRecordBytes);
  heap_taken_ -= kQsoRecordBytes;
}

void QsoFileSink::FrameTaken(const MonitorFrame& frame, FrameFate fate, const QsoRecord* record, int seq) {
  if (ctx_.observer != nullptr) ctx_.observer->FrameTaken(line_, frame, fate, record, seq);
}

void QsoFileSink::FrameMissing(QsoRecord& record, int seq) {
  if (ctx_.observer != nullptr) ctx_.observer->FrameMissing(record, seq);
}

void QsoFileSink::DrainAll() {
  if (table_ == nullptr) return;
  for (int k = 1; k <= table_->count(); ++k) writer_.Drain(table_->at(k));
}

void QsoFileSink::DrainAllQuietly() noexcept {
  if (table_ == nullptr) return;
  for (int k = 1; k <= table_->count(); ++k) writer_.DrainQuietly(table_->at(k));
}

void ShowSplitNotes(UiKit& kit, const std::vector<std::string>& notes, int64_t skipped, int64_t modulo128) {
  for (const std::string& note : notes) kit.ShowMessage(note);
  if (skipped > 0) kit.ShowMessage(std::to_string(skipped) + " unlesbare Frames \x81" "bersprungen");
  if (modulo128 > 0) {
    kit.ShowMessage(std::to_string(modulo128) + " Frames aus Modulo-128-Verbindungen (SABME) nicht sortiert");
  }
}

}  // namespace velk
