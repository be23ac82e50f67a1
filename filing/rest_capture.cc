// The rest capture of one capture file.
#include "filing/rest_capture.h"

#include <algorithm>
#include <optional>

#include "platform/program_end.h"

namespace velk {

namespace {

// Names tried for a rest file before giving up (each taken by something).
constexpr int kMaxRestNames = 9999;
// Bytes gathered before they are written to the temp file.
constexpr size_t kSpillAt = 64 * 1024;

}  // namespace

std::string RestFilePath(std::string_view capture_path, int n) {
  std::string path(capture_path);
  if (n > 1) path += "." + std::to_string(n);
  return path + ".REST";
}

RestCapture::RestCapture(const FileSystem& fs, std::string_view capture_path, bool dry_run)
    : fs_(fs), capture_path_(capture_path), dry_run_(dry_run) {}

void RestCapture::StartMail(const PString& board, BoardLimit limit) {
  ++mails_;
  const bool known = std::any_of(full_.begin(), full_.end(), [&](const FullBoard& f) {
    return f.board == board && f.limit == limit;
  });
  if (!known) full_.push_back(FullBoard{board, limit});
  if (dry_run_ || temp_.IsOpen()) return;
  // The temp file is named after the first name the rest file may take
  // whose temp file no other run filing the same capture holds.
  for (int n = 1; n <= kMaxRestNames; ++n) {
    int err = dos::kOk;
    const std::optional<std::string> host = fs_.HostPath(RestFilePath(capture_path_, n), &err);
    if (!host) RunTimeError(err);
    if (!dir_.IsOpen()) {
      if (err = dir_.Open(HostDirectoryOf(*host)); err != dos::kOk) RunTimeError(err);
    }
    err = temp_.Open(dir_, HostNameOf(*host), /*held=*/true);
    if (err == dos::kOk) return;
    if (err != dos::kAccessDenied) RunTimeError(err);
  }
  RunTimeError(dos::kAccessDenied);
}

void RestCapture::AddLine(std::string_view line) {
  if (dry_run_) return;
  buffer_.append(line);
  buffer_.append("\r\n");
  if (buffer_.size() >= kSpillAt) Spill();
}

void RestCapture::Spill() {
  if (buffer_.empty()) return;
  if (int err = temp_.Write(buffer_.data(), buffer_.size()); err != dos::kOk) RunTimeError(err);
  buffer_.clear();
}

std::string RestCapture::FreePath() const {
  for (int n = 1; n <= kMaxRestNames; ++n) {
    std::string path = RestFilePath(capture_path_, n);
    if (!EntryExists(fs_, path)) return path;
  }
  return {};
}

std::string RestCapture::Write() {
  Spill();
  for (int n = 1; n <= kMaxRestNames; ++n) {
    const std::string path = RestFilePath(capture_path_, n);
    if (EntryExists(fs_, path)) continue;
    int err = dos::kOk;
    const std::optional<std::string> host = fs_.HostPath(path, &err);
    if (!host) RunTimeError(err);
    bool taken = false;
    err = temp_.Place(HostNameOf(*host), /*replace=*/false, &taken);
    if (err == dos::kOk) return path;
    // Taken since it was looked at: on to the next name.
    if (taken) continue;
    RunTimeError(err);
  }
  RunTimeError(dos::kAccessDenied);
}

std::string RestCapture::NoRoomText(const FullBoard& full, std::string_view rest_path) {
  std::string text = BoardLimitText(full.limit, full.board.view()).str();
  text += full.limit == BoardLimit::kBoards ? "  Rubrik " + full.board.str() + ": Rest in " : "  Rest in ";
  text += rest_path;
  return text;
}

}  // namespace velk
