// QSO files: names, header, and the block-wise appending of their bodies.
#include "monitor/qso_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/program_end.h"
#include "platform/program_title.h"
#include "text/scanner.h"
#include "text/strings.h"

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

namespace {

// A CP437 name folded for comparing without regard to case.
std::string FoldedName(std::string_view name) {
  std::string f(name);
  for (char& c : f) c = FoldNameChar(c);
  return f;
}

}  // namespace

QsoFileWriter::Listing& QsoFileWriter::ListingOf(const std::string& dos_dir) {
  auto at = listings_.find(dos_dir);
  if (at != listings_.end()) return at->second;
  Listing& l = listings_[dos_dir];
  int err = dos::kOk;
  const std::optional<std::string> host = fs_.HostPath(dos_dir, &err);
  if (!host) RunTimeError(err);
  l.host_dir = *host;
  // One read of the directory: every name in it, and what it is.  A missing
  // or unreadable directory lists nothing; creating the file says why.
  DIR* d = opendir(l.host_dir.c_str());
  if (d == nullptr) return l;
  while (struct dirent* e = readdir(d)) {
    const std::string_view host_name(e->d_name);
    if (host_name == "." || host_name == "..") continue;
    EntryKind kind = EntryKind::kOther;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
      }
    }
    if (type == DT_REG) kind = EntryKind::kFile;
    else if (type == DT_DIR) kind = EntryKind::kDirectory;
    else if (type == DT_LNK) kind = EntryKind::kLink;
    l.taken.emplace(FoldedName(Cp437NameFromHost(host_name)), kind);
  }
  closedir(d);
  return l;
}

void QsoFileWriter::Create(QsoRecord& record, std::string_view output_path, std::string_view header,
                           const std::function<void(const std::string&)>& refused) {
  const std::string prefix = std::string(output_path) + QsoBaseName(record.to_call.view()).str() + ".";
  // The directory part of the names, up to the last separator or the drive
  // colon; the names in it come from one listing per run, so finding the
  // next free number does not look at the disk once per number.
  size_t cut = prefix.find_last_of("\\/");
  if (cut == std::string::npos && prefix.size() >= 2 && prefix[1] == ':') cut = 1;
  const std::string dos_dir = cut == std::string::npos ? std::string() : prefix.substr(0, cut + 1);
  const std::string leaf_prefix = cut == std::string::npos ? prefix : prefix.substr(cut + 1);
  Listing& listing = ListingOf(dos_dir);
  for (int32_t n = 1;; ++n) {
    const std::string number = FormatNumber(n).str();
    const std::string name = prefix + number;
    const std::string leaf = leaf_prefix + number;
    const std::string folded = FoldedName(leaf);
    if (auto taken = listing.taken.find(folded); taken != listing.taken.end()) {
      if (taken->second != EntryKind::kFile && refused) refused(name);
      continue;
    }
    if (dry_) {
      if (!named_.insert(name).second) continue;
      record.file_name = name;
      return;
    }
    const std::string host = listing.host_dir == "/" ? "/" + HostNameFromCp437(leaf)
                                                     : listing.host_dir + "/" + HostNameFromCp437(leaf);
    TextWriter w;
    // Created without replacing anything: a name another run took since
    // the listing was read is passed over like one that was listed.
    int err = w.OpenOwn(host, TextWriter::Own::kNew);
    if (err == dos::kFileExists) {
      listing.taken.emplace(folded, EntryKind::kFile);
      continue;
    }
    if (err == dos::kOk) {
      w.Write(header);
      err = w.Close();
    }
    if (err != dos::kOk) RunTimeError(err);
    listing.taken.emplace(folded, EntryKind::kFile);
    record.file_name = name;
    hosts_[name] = host;
    unsynced_.AddNewFile(host);
    return;
  }
}

void QsoFileWriter::MakeDurable() {
  if (int err = unsynced_.SyncAll(); err != dos::kOk) RunTimeError(err);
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
