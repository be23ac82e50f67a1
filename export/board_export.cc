// The export of boards into mail folders.
#include "export/board_export.h"

#include <memory>

#include "errors/error_report.h"
#include "platform/mail_files.h"
#include "platform/program_end.h"
#include "boards/message_walk.h"

namespace velk {
namespace {

constexpr std::string_view kPrefix = "velk EXPORT: ";

std::string Counted(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Problem(std::string_view where_cp437, int error) {
  return std::string(kPrefix) + std::string(where_cp437) + ": " + std::string(ErrorMessage(error));
}

}  // namespace

std::optional<std::string> ExportTargetHost(const FileSystem& fs, std::string_view target, std::string_view home,
                                            int* error) {
  if (error != nullptr) *error = dos::kOk;
  const bool below_home = target == "~" || target.substr(0, 2) == "~/";
  if (below_home || target.substr(0, 1) == "/") {
    std::string host(below_home ? home : std::string_view());
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    std::string_view rest = below_home ? target.substr(1) : target;
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // Each name as typed, in UTF-8.
    size_t at = 0;
    while (at < rest.size()) {
      size_t slash = rest.find('/', at);
      if (slash == std::string_view::npos) slash = rest.size();
      const std::string_view name = rest.substr(at, slash - at);
      if (!name.empty()) host += "/" + HostNameFromCp437(name);
      at = slash + 1;
    }
    return host.empty() ? std::string("/") : host;
  }
  return fs.HostPath(target, error);
}

int BoardExport::Run(const ExportRequest& request, const Report& report, ExportSummary* summary_out) {
  ExportSummary summary;
  auto finish = [&](int code) {
    if (summary_out != nullptr) *summary_out = summary;
    return code;
  };

  std::string unmatched;
  const std::vector<int> boards = SelectBoards(store_.list(), request.boards, &unmatched);
  if (boards.empty()) {
    report(std::string(kPrefix) + "keine Rubrik passt zu \"" + unmatched + "\"");
    return finish(kExitFatal);
  }

  int err = 0;
  const std::optional<std::string> target = ExportTargetHost(fs_, request.target, request.home, &err);
  if (target) err = MakeHostDirectories(*target, 0700);
  if (err != 0) {
    std::string line = std::string(kPrefix) + "kann nicht nach " + request.target + " schreiben";
    if (target) line += " (" + Cp437PathFromHost(*target) + ")";
    report(line + ": " + std::string(ErrorMessage(err)));
    return finish(kExitFatal);
  }

  MessageWalk walk(store_);
  summary.boards = static_cast<int>(boards.size());
  for (int i : boards) {
    const PString board = store_.list().at(i).name;
    std::unique_ptr<MailFolder> folder;
    bool folder_failed = false;
    std::string where;
    walk.Walk(
        {i},
        [&](const WalkedMessage& m) {
          if (!folder) {
            folder = MakeMailFolder(request.format, *target, board.view(), request.lock_wait_ms);
            if (int e = folder->Open(&where); e != 0) {
              folder_failed = true;
              ++summary.problems;
              report(Problem(Cp437PathFromHost(where), e));
              return false;
            }
          }
          ExportMail mail = MailOf(board.view(), m.record, m.bytes, m.mtime);
          if (folder->Holds(mail.message_id)) {
            ++summary.already;
            return true;
          }
          if (int e = folder->Add(mail, &where); e != 0) {
            ++summary.problems;
            report(Problem(Cp437PathFromHost(where), e));
            return false;
          }
          return true;
        },
        [&](const PString& path, int error) {
          ++summary.problems;
          report(Problem(path.view(), error));
        });
    if (folder && !folder_failed) {
      if (int e = folder->Close(&where); e != 0) {
        ++summary.problems;
        report(Problem(Cp437PathFromHost(where), e));
      }
      summary.exported += folder->kept();
    }
  }

  report(std::string(kPrefix) + Counted(summary.boards, "Rubrik", "Rubriken") + ", " +
         Counted(summary.exported, "Mail", "Mails") + " exportiert, " + std::to_string(summary.already) +
         " schon vorhanden");
  return finish(summary.problems == 0 ? kExitNormal : kExitFatal);
}

}  // namespace velk
