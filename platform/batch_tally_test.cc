#include "platform/batch_tally.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(BatchSummaryLines, CountsNamesAndTheDeleteSwitch) {
  struct Row {
    BatchOutput output;
    bool delete_on;
    BatchTally tally;
    std::vector<std::string> lines;
    const char* note;
  };
  BatchTally one;
  one.inputs_read = 1;
  one.made = 1;
  one.boards = {"ALLE"};
  one.deleted = 1;
  BatchTally many;
  many.inputs_read = 4;
  many.made = 12;
  many.boards = {"ALLE", "DX", "SAT"};
  many.deleted = 2;
  many.unused = {"C:\\A.TXT", "C:\\B.TXT"};
  BatchTally kept = one;
  kept.deleted = 0;
  BatchTally aside = one;
  aside.inputs_read = 2;
  aside.set_aside = 3;
  aside.rest_files = 1;
  aside.deleted = 2;
  const Row rows[] = {
      {BatchOutput::kMails, true, {}, {"velk X: 0 Dateien gelesen, 0 Nachrichten in 0 Rubriken abgelegt",
                                       "velk X: 0 Dateien gel\x94scht, 0 behalten"}, "nothing read"},
      {BatchOutput::kMails, true, one, {"velk X: 1 Datei gelesen, 1 Nachricht in 1 Rubrik abgelegt",
                                        "velk X: 1 Datei gel\x94scht, 0 behalten"}, "one of each"},
      {BatchOutput::kMails, true, many,
       {"velk X: 4 Dateien gelesen, 12 Nachrichten in 3 Rubriken abgelegt",
        "velk X: 2 Dateien gel\x94scht, 2 behalten (keine Nachricht in: C:\\A.TXT, C:\\B.TXT)"},
       "two kept for nothing made, in the order read"},
      {BatchOutput::kMails, true, aside,
       {"velk X: 2 Dateien gelesen, 1 Nachricht in 1 Rubrik abgelegt, 3 zur\x81" "ckgestellt in 1 Restdatei",
        "velk X: 2 Dateien gel\x94scht, 0 behalten"},
       "mails set aside for boards without room"},
      {BatchOutput::kQsoFiles, false, kept, {"velk X: 1 Datei gelesen, 1 QSO-Datei geschrieben",
                                             "velk X: 1 Datei behalten (DELETE-X aus)"},
       "deleting off: every input read is kept"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    EXPECT_EQ(BatchSummaryLines("X", r.output, "DELETE-X", r.delete_on, r.tally), r.lines);
  }
}

TEST(InputMayGo, OnlyWhenSomethingWasMadeOrThereWasNothing) {
  EXPECT_TRUE(InputMayGo(1, 500));
  EXPECT_TRUE(InputMayGo(0, 0));
  EXPECT_FALSE(InputMayGo(0, 1));
}

}  // namespace
}  // namespace velk
