// The summary lines of the batch commands.
#include "platform/batch_tally.h"

namespace velk {
namespace {

// "1 Datei", "3 Dateien".
std::string Count(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::vector<std::string> BatchSummaryLines(std::string_view command, BatchOutput output,
                                           std::string_view delete_key, bool delete_on,
                                           const BatchTally& t) {
  const std::string head = "velk " + std::string(command) + ": ";
  std::string made = head + Count(t.inputs_read, "Datei", "Dateien") + " gelesen, ";
  if (output == BatchOutput::kMails) {
    made += Count(t.made, "Nachricht", "Nachrichten") + " in " +
            Count(static_cast<int>(t.boards.size()), "Rubrik", "Rubriken") + " abgelegt";
    if (t.set_aside != 0) {
      made += ", " + std::to_string(t.set_aside) + " zur\x81" "ckgestellt in " +
              Count(t.rest_files, "Restdatei", "Restdateien");
    }
  } else {
    made += Count(t.made, "QSO-Datei", "QSO-Dateien") + " geschrieben";
  }

  const int kept = t.inputs_read - t.deleted;
  std::string fate = head;
  if (!delete_on) {
    fate += Count(kept, "Datei", "Dateien") + " behalten (" + std::string(delete_key) + " aus)";
  } else {
    fate += Count(t.deleted, "Datei", "Dateien") + " gel\x94scht, " + std::to_string(kept) + " behalten";
    if (!t.unused.empty()) {
      fate += output == BatchOutput::kMails ? " (keine Nachricht in: " : " (kein QSO in: ";
      for (size_t i = 0; i < t.unused.size(); ++i) {
        if (i != 0) fate += ", ";
        fate += t.unused[i];
      }
      fate += ")";
    }
  }
  return {made, fate};
}

}  // namespace velk
