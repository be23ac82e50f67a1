// The rest capture of one capture file.
#include "filing/rest_capture.h"

#include <algorithm>
#include <optional>

#include "platform/program_end.h"

namespace velk {

namespace {

// Names tried for a rest file before giving up (each taken by something).
constexpr int kMaxRestNames = 9999;

}  // namespace

std::string RestFilePath(std::string_view capture_path, int n) {
  std::string path(capture_path);
  if (n > 1) path += "." + std::to_string(n);
  return path + ".REST";
}

void RestCapture::StartMail(const PString& board, BoardLimit limit) {
  ++mails_;
  const bool known = std::any_of(full_.begin(), full_.end(), [&](const FullBoard& f) {
    return f.board == board && f.limit == limit;
  });
  if (!known) full_.push_back(FullBoard{board, limit});
}

void RestCapture::AddLine(std::string_view line) {
  bytes_.append(line);
  bytes_.append("\r\n");
}

std::string RestCapture::FreePath(const FileSystem& fs, std::string_view capture_path) {
  for (int n = 1; n <= kMaxRestNames; ++n) {
    std::string path = RestFilePath(capture_path, n);
    if (!EntryExists(fs, path)) return path;
  }
  return {};
}

std::string RestCapture::Write(const FileSystem& fs, std::string_view capture_path) const {
  for (int n = 1; n <= kMaxRestNames; ++n) {
    const std::string path = RestFilePath(capture_path, n);
    if (EntryExists(fs, path)) continue;
    int err = dos::kOk;
    const std::optional<std::string> host = fs.HostPath(path, &err);
    if (!host) RunTimeError(err);
    err = CreateHostFileExclusively(*host, bytes_);
    if (err == dos::kOk) return path;
    // Taken since it was looked at: on to the next name.
    if (err == dos::kAccessDenied && EntryExists(fs, path)) continue;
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
