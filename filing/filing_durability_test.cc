// X, XC and A with deleting on, under a failing disk: every changing call
// of a run (write, fsync, rename, unlink) is made to fail in turn.  Each
// such run ends with the run-time error report and keeps its input, unless
// the failure came after the input was deleted, and then every mail of it
// is filed with its index record.  A run without a failure deletes the
// input only after everything made from it was synced.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "boards/index_record.h"
#include "filing/filing.h"
#include "tests/testing.h"

namespace velk::testing {
namespace {

const std::vector<std::string> kAlle1 = {"QQ2XYZ > ALLE 12.03.94 18:22 2 Zeilen", "Titel: Treffen",
                                         "am Sonntag"};
const std::vector<std::string> kTechnik = {"QQ3DEF > TECHNIK 13.03.94 09:00 1 Zeilen",
                                           "Titel: Antenne", "fertig"};
const std::vector<std::string> kAlle2 = {"QQ4GHI > ALLE 14.03.94 10:00 1 Zeilen", "Titel: Flohmarkt",
                                         "Samstag"};

// Three mails into two boards, each ended by a prompt.
std::vector<std::string> Capture() {
  std::vector<std::string> c = {"*** connected to QQ0BOX"};
  for (const auto* m : {&kAlle1, &kTechnik, &kAlle2}) {
    c.insert(c.end(), m->begin(), m->end());
    c.push_back("QQ1ABC de QQ0BOX>");
  }
  return c;
}

// Every message file of the board holds one of the mails, and the index
// holds one record per file, each naming its own file.
void ExpectFiled(const FilingWorld& w, const std::string& board,
                 const std::vector<std::vector<std::string>>& mails) {
  SCOPED_TRACE(board);
  std::vector<std::string> names = w.dir.List("MAIL/" + board);
  ASSERT_EQ(names.size(), mails.size());
  const std::vector<IndexRecord> records = DecodeIndexFile(w.dir.Read("INDEX/" + board + ".Dir"), 100);
  ASSERT_EQ(records.size(), mails.size());
  for (size_t i = 0; i < mails.size(); ++i) {
    EXPECT_EQ(records[i].file_name.str(), names[i]);
    EXPECT_EQ(w.dir.Read("MAIL/" + board + "/" + names[i]), CrLf(mails[i]));
  }
}

class XDurability : public ::testing::TestWithParam<bool> {};

TEST_P(XDurability, AFailureAtAnyCallKeepsTheCaptureOrFiledItAll) {
  const bool with_call = GetParam();
  const std::string text = CrLf(Capture());
  std::unique_ptr<FilingWorld> w;
  std::string capture_host;
  for (FileCall call : kEveryFileCall) {
    SCOPED_TRACE(FileCallName(call));
    auto setup = [&] {
      w = std::make_unique<FilingWorld>();
      w->settings.DeleteX = true;
      w->dir.File("CAPTURES/QQ1ABC.TXT", text);
      capture_host = w->dir.At("CAPTURES/QQ1ABC.TXT");
    };
    auto run = [&] {
      if (with_call) {
        w->filing.FileCapturesWithCall("C:\\CAPTURES\\*.TXT");
      } else {
        w->filing.FileCaptures("C:\\CAPTURES\\*.TXT");
      }
    };
    auto check = [&](const FaultedRun& r) {
      ASSERT_TRUE(r.ended);
      EXPECT_EQ(r.end.kind, EndKind::kRunTimeError);
      EXPECT_EQ(r.end.exit_code, kExitRunTimeError);
      const int gone = UnlinkOf(r.journal, capture_host);
      if (gone < 0) {
        EXPECT_EQ(w->dir.Read("CAPTURES/QQ1ABC.TXT"), text) << "kept as it was";
        return;
      }
      // Only a failure after the capture went (saving the board marks) may
      // find it gone, and then all of it is filed.
      EXPECT_GT(r.fault_at(), gone);
      ExpectFiled(*w, "ALLE", {kAlle1, kAlle2});
      ExpectFiled(*w, "TECHNIK", {kTechnik});
    };
    FaultSweep sweep = FailEachCallInTurn(call, setup, run, check);
    EXPECT_GE(sweep.faulted, 1);
    // The clean run: the capture went, after every file made from it and
    // every directory that got a name was synced.
    EXPECT_FALSE(w->dir.Exists("CAPTURES/QQ1ABC.TXT"));
    ExpectFiled(*w, "ALLE", {kAlle1, kAlle2});
    ExpectFiled(*w, "TECHNIK", {kTechnik});
    EXPECT_EQ(DurableBeforeUnlink(sweep.clean_journal, capture_host, {w->dir.At("MAIL"), w->dir.At("INDEX")}),
              "");
    EXPECT_GE(UnlinkOf(sweep.clean_journal, capture_host), 0);
    if (call == FileCall::kFsync) {
      // Three message files, two index files, the two new board
      // directories and the directories that got the new names.
      EXPECT_GE(sweep.faulted, 3 + 2 + 4);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(XAndXc, XDurability, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "XC" : "X"; });

std::vector<int> Typed(const std::string& typed) {
  std::vector<int> k;
  for (char c : typed) k.push_back(static_cast<uint8_t>(c));
  return k;
}

// A with DELETE-A: the source goes only after its message file and index
// record are written and synced.
TEST(ADurability, AFailureAtAnyCallKeepsTheSource) {
  const std::string text = "Zeile 1\r\nZeile 2\r\n";
  std::unique_ptr<FilingWorld> w;
  std::string source_host;
  for (FileCall call : kEveryFileCall) {
    SCOPED_TRACE(FileCallName(call));
    auto setup = [&] {
      w = std::make_unique<FilingWorld>(Typed("technik\rqq9zz\rNotiz\r"));
      w->settings.DeleteA = true;
      w->dir.File("NOTIZ.TXT", text);
      source_host = w->dir.At("NOTIZ.TXT");
      w->store.LoadBoardList();
    };
    auto run = [&] { w->filing.AddSingleMessage("C:\\NOTIZ.TXT"); };
    auto check = [&](const FaultedRun& r) {
      ASSERT_TRUE(r.ended);
      EXPECT_EQ(r.end.kind, EndKind::kRunTimeError);
      EXPECT_EQ(r.end.exit_code, kExitRunTimeError);
      EXPECT_EQ(w->dir.Read("NOTIZ.TXT"), text);
    };
    FaultSweep sweep = FailEachCallInTurn(call, setup, run, check);
    EXPECT_GE(sweep.faulted, call == FileCall::kRename ? 0 : 1);
    EXPECT_FALSE(w->dir.Exists("NOTIZ.TXT"));
    const std::vector<IndexRecord> records = DecodeIndexFile(w->dir.Read("INDEX/TECHNIK.Dir"), 10);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].file_name, "TECHNIK.001");
    EXPECT_EQ(DurableBeforeUnlink(sweep.clean_journal, source_host, {w->dir.At("MAIL"), w->dir.At("INDEX")}),
              "");
  }
}

// The fault seam's journal sees what it must: a run that deleted before
// syncing would be caught.
TEST(ADurability, TheOrderCheckCatchesADeleteBeforeTheSync) {
  FilingWorld w;
  w.dir.File("IN.TXT", "x");
  w.dir.File("MAIL/ALLE/ALLE.001", "");
  FileFault counting(FileCall::kWrite, 0);
  {
    TextWriter out;
    ASSERT_EQ(out.OpenHost(w.dir.At("MAIL/ALLE/ALLE.001")), 0);
    out.Write("mail");
    ASSERT_EQ(out.Close(), 0);
  }
  ASSERT_EQ(DeleteFile(w.fs, "C:\\IN.TXT"), 0);
  EXPECT_EQ(DurableBeforeUnlink(counting.journal(), w.dir.At("IN.TXT"), {w.dir.At("MAIL")}),
            "not synced before the input went: " + w.dir.At("MAIL/ALLE/ALLE.001"));
}

// A capture with no mail in it may be the only copy of mails the
// definitions do not know: it stays with DELETE-X on; an empty one goes.
TEST(XKeepsTheOnlyCopy, ACaptureWithoutMailSurvives) {
  FilingWorld w;
  w.settings.DeleteX = true;
  w.Capture("GEREDE.TXT", {"*** connected to QQ0BOX", "QQ1ABC de QQ0BOX>", "nur Gerede"});
  w.dir.File("CAPTURES/LEER.TXT", "");
  w.Capture("MAIL.TXT", Capture());
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\*.TXT"));
  EXPECT_EQ(w.dir.List("CAPTURES"), std::vector<std::string>{"GEREDE.TXT"});
  const BatchTally& t = w.filing.tally();
  EXPECT_EQ(t.inputs_read, 3);
  EXPECT_EQ(t.made, 3);
  EXPECT_EQ(t.boards, (std::set<std::string>{"ALLE", "TECHNIK"}));
  EXPECT_EQ(t.deleted, 2);
  EXPECT_EQ(t.unused, std::vector<std::string>{"C:\\CAPTURES\\GEREDE.TXT"});

}

}  // namespace
}  // namespace velk::testing
