// QSO files: names, header, and the block-wise appending of their bodies.
#include "monitor/qso_file.h"

#include "platform/program_end.h"
#include "text/scanner.h"
#include "text/strings.h"
#include "ui/ui_kit.h"

namespace velk {

PString QsoBaseName(std::string_view to_call) {
  PString raw = ScanPattern(to_call, "%3[^ .]");
  raw.Append(ScanPattern(to_call, "~~~%[A-Z]").view());
  const std::string safe = SafeFileName(raw.view());
  return safe.empty() ? PString(kQsoFallbackBase) : PString(safe);
}

std::string QsoFileName(const FileSystem& fs, std::string_view output_path, std::string_view to_call) {
  // The whole name is checked as it will be used, so a long output path can
  // never cut the number off and make two QSOs share a file.  A number is
  // taken by anything at its name: a directory would make the creation
  // fail, and a symbolic link would lead the new file out of QsoPath.
  const std::string prefix = std::string(output_path) + QsoBaseName(to_call).str() + ".";
  for (int32_t n = 1;; ++n) {
    const std::string name = prefix + FormatNumber(n).str();
    if (!EntryExists(fs, name)) return name;
  }
}

std::string QsoFileHeader(std::string_view from_call, std::string_view to_call,
                          std::string_view capture_path, const std::tm& now) {
  std::string h;
  h.append("Datei mit ").append(kProgramTitle).append(" erstellt\r\n");
  h.append(" QSO von ").append(from_call).append(" mit ").append(to_call).append("\r\n");
  h.append(" extrahiert am  ").append(TodayText(now).view());
  h.append(" um ").append(NowText(now).view()).append("\r\n");
  h.append("            aus ").append(capture_path).append("\r\n");
  h.append(std::string(kRuleWidth, '=')).append("\r\n");
  h.append("\r\n");
  return h;
}

void QsoFileWriter::Create(QsoRecord& record, std::string_view output_path, std::string_view header,
                           const std::function<void(const std::string&)>& refused) {
  const std::string prefix = std::string(output_path) + QsoBaseName(record.to_call.view()).str() + ".";
  for (int32_t n = 1;; ++n) {
    const std::string name = prefix + FormatNumber(n).str();
    const EntryKind kind = KindOfEntry(fs_, name);
    if (kind != EntryKind::kNone) {
      if (kind != EntryKind::kFile && refused) refused(name);
      continue;
    }
    if (dry_) {
      if (!named_.insert(name).second) continue;
      record.file_name = name;
      return;
    }
    int err = dos::kOk;
    const std::optional<std::string> host = fs_.HostPath(name, &err);
    if (!host) RunTimeError(err);
    TextWriter w;
    err = w.OpenOwn(*host, TextWriter::Own::kNew);
    if (err == dos::kFileExists) continue;  // taken since it was looked at
    if (err == dos::kOk) {
      w.Write(header);
      err = w.Close();
    }
    if (err != dos::kOk) RunTimeError(err);
    record.file_name = name;
    hosts_[name] = *host;
    unsynced_.AddNewFile(*host);
    return;
  }
}

void QsoFileWriter::MakeDurable() {
  if (int err = unsynced_.SyncAll(); err != dos::kOk) RunTimeError(err);
}

void QsoFileWriter::Write(QsoRecord& record, std::string_view bytes) {
  if (dry_) return;
  record.pending.append(bytes);
  if (record.pending.size() >= kQsoBufferBytes) Drain(record);
}

void QsoFileWriter::Drain(QsoRecord& record) {
  if (record.pending.empty()) return;
  const int err = Append(record.file_name, record.pending);
  if (err != dos::kOk) RunTimeError(err);
  record.pending.clear();
}

void QsoFileWriter::DrainQuietly(QsoRecord& record) noexcept {
  if (record.pending.empty()) return;
  try {
    if (Append(record.file_name, record.pending) == dos::kOk) record.pending.clear();
  } catch (...) {
  }
}

int QsoFileWriter::Append(const std::string& file_name, std::string_view bytes) {
  auto host = hosts_.find(file_name);
  if (host == hosts_.end()) return dos::kFileNotOpen;
  TextWriter w;
  int err = w.OpenOwn(host->second, TextWriter::Own::kAppend);
  if (err != dos::kOk) return err;
  const size_t written = w.BlockWrite(bytes.data(), bytes.size());
  err = w.Close();
  if (err == dos::kOk && written != bytes.size()) err = dos::kWriteError;
  return err;
}

}  // namespace velk
