// M with DELETE-M under a failing disk: every changing call of a run is
// made to fail in turn; each such run ends with the run-time error report
// and keeps the capture as it was.  A run without a failure deletes the
// capture only after every QSO file and the QSO directory were synced.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "monitor/monitor_split.h"
#include "tests/testing.h"

namespace velk::testing {
namespace {

// Three QSOs; one of them long enough to be written out in several blocks
// while the capture is read.
std::string MonitorCapture() {
  std::string c;
  for (int i = 0; i < 400; ++i) {
    const int s = i % 8;
    c += "fm QQ1ABC to QQ2XYZ ctl I0" + std::to_string(s) + "^ pid F0\r\n";
    c += "Zeile " + std::to_string(i) + " " + std::string(60, 'x') + "\r\n";
    if (i % 50 == 0) c += "fm QQ2XYZ to QQ1ABC ctl I00^ pid F0\r\nAntwort\r\n";
    if (i == 7) c += "fm QQ3DEF to QQ4GHI ctl I00^ pid F0\r\nHallo\r\n";
  }
  return c;
}

// The capture in CAP/T.MON, DELETE-M on.
struct MonitorWorld : MonitorRun {
  MonitorWorld() {
    tree.File("CAP/T.MON", MonitorCapture());
    settings.DeleteM = true;
  }
};

TEST(MDurability, AFailureAtAnyCallKeepsTheCapture) {
  const std::string text = MonitorCapture();
  std::unique_ptr<MonitorWorld> w;
  for (FileCall call : kEveryFileCall) {
    SCOPED_TRACE(FileCallName(call));
    auto setup = [&] { w = std::make_unique<MonitorWorld>(); };
    BatchTally tally;
    auto run = [&] { tally = SplitMonitorFiles(w->ctx, "C:\\CAP\\*.MON"); };
    auto check = [&](const FaultedRun& r) {
      ASSERT_TRUE(r.ended);
      EXPECT_EQ(r.end.kind, EndKind::kRunTimeError);
      EXPECT_EQ(r.end.exit_code, kExitRunTimeError);
      EXPECT_EQ(w->tree.Read("CAP/T.MON"), text);
    };
    FaultSweep sweep = FailEachCallInTurn(call, setup, run, check);
    if (call != FileCall::kRename) { EXPECT_GE(sweep.faulted, 1); }
    if (call == FileCall::kFsync) { EXPECT_GE(sweep.faulted, 3 + 1) << "three QSO files and their directory"; }
    if (call == FileCall::kWrite) { EXPECT_GE(sweep.faulted, 3 + 3) << "headers, blocks and the ends"; }
    EXPECT_FALSE(w->tree.Exists("CAP/T.MON"));
    EXPECT_EQ(tally.made, 3);
    EXPECT_EQ(tally.deleted, 1);
    EXPECT_EQ(DurableBeforeUnlink(sweep.clean_journal, w->tree.At("CAP/T.MON"), {w->tree.At("QSO")}), "");
    EXPECT_GE(UnlinkOf(sweep.clean_journal, w->tree.At("CAP/T.MON")), 0);
  }
}

}  // namespace
}  // namespace velk::testing
