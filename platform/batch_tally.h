// What a batch command (A, X, XC, M) did with its inputs, counted while it
// runs, and the summary of two lines it ends with on standard error when
// VELK runs without a terminal (cron, a script):
//
//   velk X: 3 Dateien gelesen, 12 Nachrichten in 4 Rubriken abgelegt
//   velk X: 2 Dateien gelöscht, 1 behalten (keine Nachricht in: C:\CAP\C.TXT)
//
//   velk X: 2 Dateien gelesen, 5 Nachrichten in 2 Rubriken abgelegt, 3 zurückgestellt in 1 Restdatei
//   velk X: 2 Dateien gelöscht, 0 behalten
//
//   velk M: 2 Dateien gelesen, 5 QSO-Dateien geschrieben
//   velk M: 2 Dateien behalten (DELETE-M aus)
//
// An input is deleted (DELETE-A, DELETE-X, DELETE-M, /DELETE) only when
// something was made from it (a mail filed, a QSO file written) or it is
// empty; a non-empty input from which nothing was made is kept and named
// on the second line, since it may be the only copy of what the
// definitions failed to recognise.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

/// What the inputs gave: mails filed into boards, or QSO files.
enum class BatchOutput { kMails, kQsoFiles };

struct BatchTally {
  int inputs_read = 0;
  /// Mails filed (message files made), or QSO files written.
  int made = 0;
  /// The boards mails were filed into (names as on disk).
  std::set<std::string> boards;
  /// Mails set aside into rest files (their boards had no room), and the
  /// rest files written.
  int set_aside = 0;
  int rest_files = 0;
  int deleted = 0;
  /// Inputs kept although deleting was on: not empty, nothing made from
  /// them (DOS paths, in the order read).
  std::vector<std::string> unused;
  /// Characters filed (line ends not counted): X and XC open the board menu
  /// afterwards only when this is not 0.
  int64_t characters = 0;
};

/// Whether an input may be deleted after it was read: something was made
/// from it, or there was nothing in it.
inline bool InputMayGo(int made_from_it, int64_t input_size) { return made_from_it > 0 || input_size == 0; }

/// The summary lines (CP437) of a batch command: "command" as typed ("X",
/// "XC", "A", "M"), delete_key the configuration key of its delete switch
/// ("DELETE-X") and delete_on its value in this run.
std::vector<std::string> BatchSummaryLines(std::string_view command, BatchOutput output,
                                           std::string_view delete_key, bool delete_on,
                                           const BatchTally& tally);

}  // namespace velk
