// Tests of the rest capture: mails whose boards have no room (the 201st
// board, a board's 1000th message) go into <capture>.REST in capture order,
// the run goes on, and a later X files the rest once there is room, giving
// the message files the capture would have given with room from the start.
#include "filing/rest_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filing/filing.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::CrLf;
using testing::FiledFiles;
using testing::FilingWorld;

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<std::string> kAlle = {"QQ2XYZ > ALLE 12.03.94 18:22 3 Zeilen", "Titel: Treffen",
                                        "Hallo zusammen,"};
const std::vector<std::string> kTechnik = {"QQ2XYZ > TECHNIK 12.03.94 18:30 2 Zeilen", "Titel: Antenne",
                                           "Die Antenne ist fertig."};
const std::vector<std::string> kDx = {"QQ2XYZ > DX 13.03.94 09:00 1 Zeilen", "Titel: Bake", "Bake hoerbar."};
const std::vector<std::string> kNachtrag = {"QQ2XYZ > ALLE 13.03.94 10:00 1 Zeilen", "Titel: Nachtrag",
                                            "Nachtrag."};
const std::vector<std::string> kSat = {"Msg #5 in SAT von QQ4GHI am 05-Mar", "Betreff: Bahndaten",
                                       "AO-10 steht gut."};

// Mails to ALLE, TECHNIK, DX, ALLE and SAT: the second ended by a prompt,
// the third by the next header, the last by the end of the capture, its
// header freed from a prompt of mode 1.
std::vector<std::string> SessionOne() {
  return Join({{"*** connected to QQ0BOX", "QQ1ABC de QQ0BOX> r 1-4"}, kAlle, {"QQ1ABC de QQ0BOX>"}, kTechnik,
               {"QQ1ABC de QQ0BOX> r 5"}, kDx, kNachtrag, {"QQ1ABC de QQ0BOX>", "QQ0PBX> " + kSat[0]},
               {kSat.begin() + 1, kSat.end()}});
}
std::vector<std::string> SessionTwo() { return Join({kAlle, {"QQ1ABC de QQ0BOX>"}, kDx, {"QQ1ABC de QQ0BOX> q"}}); }

// Everything but the board list's own file and the empty boards that only
// fill the list.
std::map<std::string, std::string> Mail(const FilingWorld& w) {
  std::map<std::string, std::string> files = FiledFiles(w);
  files.erase("INDEX/VELK.RUB");
  return files;
}

TEST(RestCapture, The201stBoardSetsItsMailsAsideAndALaterXFilesThem) {
  // With room: what the two captures give.
  FilingWorld roomy;
  roomy.dir.Dir("MAIL/ALLE");
  roomy.Capture("S1.TXT", SessionOne());
  roomy.Capture("S2.TXT", SessionTwo());
  roomy.filing.FileCaptures("C:\\CAPTURES\\*.TXT");
  const std::map<std::string, std::string> with_room = Mail(roomy);
  ASSERT_EQ(roomy.dir.List("MAIL"), (std::vector<std::string>{"ALLE", "DX", "SAT", "TECHNIK"}));

  // ALLE and 199 other boards: no new board fits.
  FilingWorld w;
  w.settings.DeleteX = true;
  w.dir.Dir("MAIL/ALLE");
  for (int i = 0; i < 199; ++i) w.dir.Dir("MAIL/B" + std::to_string(1000 + i));
  w.Capture("S1.TXT", SessionOne());
  w.Capture("S2.TXT", SessionTwo());
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\*.TXT"));

  EXPECT_EQ(w.dir.List("MAIL/ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002", "ALLE.003"}));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.002"), roomy.dir.Read("MAIL/ALLE/ALLE.002"));
  EXPECT_FALSE(w.dir.Exists("MAIL/TECHNIK"));
  // The mails set aside, in capture order, each with the prompt that ended
  // it; the empty line after the capture's end is not one of its lines.
  EXPECT_EQ(w.dir.Read("CAPTURES/S1.TXT.REST"),
            CrLf(Join({kTechnik, {"QQ1ABC de QQ0BOX> r 5"}, kDx, kSat})));
  EXPECT_EQ(w.dir.Read("CAPTURES/S2.TXT.REST"), CrLf(Join({kDx, {"QQ1ABC de QQ0BOX> q"}})));
  // Every mail is filed or in a rest file: both captures went.
  EXPECT_EQ(w.dir.List("CAPTURES"), (std::vector<std::string>{"S1.TXT.REST", "S2.TXT.REST"}));
  EXPECT_EQ(w.backend->error_lines_,
            (std::vector<std::string>{
                "zu viele Rubriken!  200 maximal!  Rubrik TECHNIK: Rest in C:\\CAPTURES\\S1.TXT.REST",
                "zu viele Rubriken!  200 maximal!  Rubrik DX: Rest in C:\\CAPTURES\\S1.TXT.REST",
                "zu viele Rubriken!  200 maximal!  Rubrik SAT: Rest in C:\\CAPTURES\\S1.TXT.REST",
                "zu viele Rubriken!  200 maximal!  Rubrik DX: Rest in C:\\CAPTURES\\S2.TXT.REST",
            }));
  // The window as it closed over the second capture: the mail set aside,
  // the limit, and where it went.
  ASSERT_FALSE(w.backend->screens.empty());
  const std::string& last = w.backend->screens.back();
  for (const char* row : {"║zu viele Rubriken!  200 maximal!                           ║",
                          "║QQ2XYZ > DX 13.03.94 09:00 1 Zeilen                        ║",
                          "║zu viele Rubriken!  200 maximal!  Rubrik DX: Rest in C:\\CAP║",
                          "║TURES\\S2.TXT.REST                                          ║"}) {
    EXPECT_NE(last.find(row), std::string::npos) << row << "\n" << last;
  }
  EXPECT_EQ(w.ui.windows.Depth(), 0u);

  // Room for three boards, then X on the rest files: the same mail as with
  // room from the start, and the rest files go.
  for (int i = 0; i < 3; ++i) std::filesystem::remove(w.dir.At("MAIL/B" + std::to_string(1000 + i)));
  w.backend->error_lines_.clear();
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\*.REST"));
  EXPECT_EQ(Mail(w), with_room);
  EXPECT_EQ(w.dir.List("CAPTURES"), std::vector<std::string>{});
  EXPECT_EQ(w.backend->error_lines_, std::vector<std::string>{});
}

TEST(RestCapture, TheThousandthMessageGoesAsideUnderAFreeName) {
  FilingWorld w;
  w.dir.Dir("MAIL/ALLE");
  for (int n = 1; n <= 999; ++n) w.dir.File("MAIL/ALLE/ALLE." + MessageNumberText(n).str(), "alt\r\n");
  const std::vector<std::string> session =
      Join({kAlle, {"QQ1ABC de QQ0BOX>"}, kTechnik, {"QQ1ABC de QQ0BOX>"}, kNachtrag, {"QQ1ABC de QQ0BOX> b"}});
  w.Capture("S1.TXT", session);
  w.dir.File("CAPTURES/S1.TXT.REST", "a file of the user's");
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\S1.TXT"));

  EXPECT_EQ(w.dir.Read("MAIL/TECHNIK/TECHNIK.001"), CrLf(kTechnik));
  const std::string rest = CrLf(Join({kAlle, {"QQ1ABC de QQ0BOX>"}, kNachtrag, {"QQ1ABC de QQ0BOX> b"}}));
  EXPECT_EQ(w.dir.Read("CAPTURES/S1.TXT.2.REST"), rest);
  EXPECT_EQ(w.dir.Read("CAPTURES/S1.TXT.REST"), "a file of the user's");
  EXPECT_TRUE(w.dir.Exists("CAPTURES/S1.TXT"));  // DELETE-X is off
  // One line for the board, however many of its mails went aside.
  EXPECT_EQ(w.backend->error_lines_,
            std::vector<std::string>{
                "zu viele Nachrichten in Rubrik ALLE!  999 maximal!  Rest in C:\\CAPTURES\\S1.TXT.2.REST"});
  EXPECT_EQ(w.dir.List("MAIL/ALLE").size(), 999u);
  EXPECT_EQ(w.store.list().at(w.store.FindBoard("ALLE")).mark, 0);  // nothing new in it

  // Two messages deleted: the rest fills their numbers.
  std::filesystem::remove(w.dir.At("MAIL/ALLE/ALLE.500"));
  std::filesystem::remove(w.dir.At("MAIL/ALLE/ALLE.998"));
  w.backend->error_lines_.clear();
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\S1.TXT.2.REST"));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.500"), CrLf(kAlle));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.998"), CrLf(kNachtrag));
  EXPECT_EQ(w.backend->error_lines_, std::vector<std::string>{});
  EXPECT_FALSE(w.dir.Exists("CAPTURES/S1.TXT.2.REST.REST"));
}

// With DELETE-X, every write, fsync, link and unlink of a run failed in
// turn: the capture is kept as it was, or it went and its rest file is
// whole.  Without a failure the rest file's bytes are synced before it gets
// its name, and its directory after, both before the capture goes.
TEST(RestCapture, AFailureAtAnyCallKeepsTheCaptureOrItsWholeRestFile) {
  const std::string text = CrLf(Join({kAlle, {"QQ1ABC de QQ0BOX>"}, kTechnik, {"QQ1ABC de QQ0BOX> b"}}));
  const std::string rest = CrLf(Join({kTechnik, {"QQ1ABC de QQ0BOX> b"}}));
  // One world with the 200 boards; each run starts from the same files.
  std::unique_ptr<FilingWorld> w = std::make_unique<FilingWorld>();
  w->settings.DeleteX = true;
  for (int i = 0; i < 199; ++i) w->dir.Dir("MAIL/B" + std::to_string(1000 + i));
  const std::string capture_host = w->dir.At("CAPTURES/S1.TXT");
  const std::string rest_host = w->dir.At("CAPTURES/S1.TXT.REST");
  for (FileCall call : testing::kEveryFileCall) {
    SCOPED_TRACE(testing::FileCallName(call));
    auto setup = [&] {
      for (const char* d : {"CAPTURES", "MAIL/ALLE", "INDEX"}) {
        std::filesystem::remove_all(w->dir.At(d));
        w->dir.Dir(d);
      }
      w->dir.File("CAPTURES/S1.TXT", text);
      w->filing.Start();  // a run cut short left its search standing
    };
    auto run = [&] { w->filing.FileCaptures("C:\\CAPTURES\\S1.TXT"); };
    auto check = [&](const testing::FaultedRun& r) {
      ASSERT_TRUE(r.ended);
      EXPECT_EQ(r.end.kind, EndKind::kRunTimeError);
      // Nothing half-made is left beside the capture.
      for (const std::string& name : w->dir.List("CAPTURES")) EXPECT_NE(name[0], '.') << name;
      if (testing::UnlinkOf(r.journal, capture_host) < 0) {
        EXPECT_EQ(w->dir.Read("CAPTURES/S1.TXT"), text);
      } else {
        EXPECT_EQ(w->dir.Read("CAPTURES/S1.TXT.REST"), rest);
      }
    };
    const testing::FaultSweep sweep = testing::FailEachCallInTurn(call, setup, run, check);
    EXPECT_GE(sweep.faulted, 1);

    const std::vector<FileCallRecord>& j = sweep.clean_journal;
    auto first = [&j](FileCall c, const std::string& path, int from) {
      for (size_t i = static_cast<size_t>(from); i < j.size(); ++i) {
        if (j[i].call == c && j[i].path == path && !j[i].failed) return static_cast<int>(i);
      }
      return -1;
    };
    const int named = first(FileCall::kRename, rest_host, 0);
    ASSERT_GE(named, 1);
    const int data_synced = first(FileCall::kFsync, j[static_cast<size_t>(named)].from, 0);
    const int dir_synced = first(FileCall::kFsync, w->dir.At("CAPTURES"), named);
    const int gone = testing::UnlinkOf(j, capture_host);
    EXPECT_GE(data_synced, 0);
    EXPECT_LT(data_synced, named);
    EXPECT_GT(dir_synced, named);
    EXPECT_GT(gone, dir_synced);
    EXPECT_EQ(w->dir.Read("CAPTURES/S1.TXT.REST"), rest);
  }
}

TEST(RestCapture, TheFirstNameNothingStandsAt) {
  struct Case {
    std::vector<std::string> taken;  // f: file, d: directory, l: link to nothing
    std::string name;
  } cases[] = {
      {{}, "S1.TXT.REST"},
      {{"fS1.TXT.REST"}, "S1.TXT.2.REST"},
      {{"fs1.txt.rest", "dS1.TXT.2.REST", "lS1.TXT.3.REST"}, "S1.TXT.4.REST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilingWorld w;
    for (const std::string& t : c.taken) {
      const std::string rel = "CAPTURES/" + t.substr(1);
      if (t[0] == 'f') w.dir.File(rel, "x");
      if (t[0] == 'd') w.dir.Dir(rel);
      if (t[0] == 'l') {
        ASSERT_EQ(symlink("nowhere", w.dir.At(rel).c_str()), 0);
      }
    }
    RestCapture rest(w.fs, "C:\\CAPTURES\\S1.TXT");
    rest.StartMail("ALLE", BoardLimit::kMessages);
    rest.AddLine("Zeile");
    EXPECT_EQ(rest.Write(), "C:\\CAPTURES\\" + c.name);
    EXPECT_EQ(w.dir.Read("CAPTURES/" + c.name), "Zeile\r\n");
    EXPECT_EQ(w.dir.List("CAPTURES").size(), c.taken.size() + 1);  // no temp file left
  }
}

// The mails set aside go to the disk as they come: a rest capture of a
// megabyte holds back no more than a buffer's worth until it is named.
TEST(RestCapture, MailsAreWrittenAsTheyComeIntoAHiddenTempFile) {
  FilingWorld w;
  RestCapture rest(w.fs, "C:\\CAPTURES\\S1.TXT");
  std::string expected;
  for (int mail = 0; mail < 100; ++mail) {
    rest.StartMail("ALLE", BoardLimit::kMessages);
    for (int i = 0; i < 100; ++i) {
      const std::string line = "Mail " + std::to_string(mail) + " Zeile " + std::to_string(i) + std::string(80, '.');
      rest.AddLine(line);
      expected += line + "\r\n";
    }
  }
  ASSERT_GT(expected.size(), 900000u);
  ASSERT_EQ(w.dir.List("CAPTURES"), std::vector<std::string>{".S1.TXT.REST.velk-tmp"});
  const std::string so_far = w.dir.Read("CAPTURES/.S1.TXT.REST.velk-tmp");
  EXPECT_GE(so_far.size(), expected.size() - 128 * 1024);
  EXPECT_EQ(so_far, expected.substr(0, so_far.size()));

  EXPECT_EQ(rest.Write(), "C:\\CAPTURES\\S1.TXT.REST");
  EXPECT_EQ(w.dir.List("CAPTURES"), std::vector<std::string>{"S1.TXT.REST"});
  EXPECT_EQ(w.dir.Read("CAPTURES/S1.TXT.REST"), expected);
  EXPECT_EQ(rest.mails(), 100);
  EXPECT_EQ(rest.full().size(), 1u);
}

// Two runs filing the same capture at once (a run of its own and one over
// a wildcard): each keeps its own temp file and rest file.
TEST(RestCapture, TwoRunsOfOneCaptureKeepTheirMailsApart) {
  FilingWorld w;
  RestCapture first(w.fs, "C:\\CAPTURES\\S1.TXT");
  RestCapture second(w.fs, "C:\\CAPTURES\\S1.TXT");
  first.StartMail("ALLE", BoardLimit::kMessages);
  second.StartMail("ALLE", BoardLimit::kMessages);
  first.AddLine("erste");
  second.AddLine("zweite");
  EXPECT_EQ(second.Write(), "C:\\CAPTURES\\S1.TXT.REST");
  EXPECT_EQ(first.Write(), "C:\\CAPTURES\\S1.TXT.2.REST");
  EXPECT_EQ(w.dir.Read("CAPTURES/S1.TXT.REST"), "zweite\r\n");
  EXPECT_EQ(w.dir.Read("CAPTURES/S1.TXT.2.REST"), "erste\r\n");
  EXPECT_EQ(w.dir.List("CAPTURES"), (std::vector<std::string>{"S1.TXT.2.REST", "S1.TXT.REST"}));
}

TEST(RestCapture, TheTempFileNeitherOutlivesARunNorFollowsALink) {
  struct Case {
    const char* what;
    std::string before;  // at the temp name: "" nothing, "f" a stale file, "l" a link to VICTIM
    bool dry_run;
    bool named;  // Write (or FreePath in a dry run) is reached
    std::vector<std::string> after;
  } cases[] = {
      {"named", "", false, true, {"S1.TXT.REST"}},
      {"a run ending before the name", "", false, false, {}},
      {"a stale temp file replaced", "f", false, true, {"S1.TXT.REST"}},
      {"a link at the temp name", "l", false, true, {"S1.TXT.REST"}},
      {"a dry run writes nothing", "", true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilingWorld w;
    w.dir.File("VICTIM", "keep me");
    if (c.before == "f") w.dir.File("CAPTURES/.S1.TXT.REST.velk-tmp", "left by a run cut short");
    if (c.before == "l") {
      ASSERT_EQ(symlink(w.dir.At("VICTIM").c_str(), w.dir.At("CAPTURES/.S1.TXT.REST.velk-tmp").c_str()), 0);
    }
    {
      RestCapture rest(w.fs, "C:\\CAPTURES\\S1.TXT", c.dry_run);
      rest.StartMail("ALLE", BoardLimit::kMessages);
      rest.AddLine("Zeile");
      if (c.named) {
        EXPECT_EQ(c.dry_run ? rest.FreePath() : rest.Write(), "C:\\CAPTURES\\S1.TXT.REST");
      }
    }
    EXPECT_EQ(w.dir.List("CAPTURES"), c.after);
    if (c.named && !c.dry_run) { EXPECT_EQ(w.dir.Read("CAPTURES/S1.TXT.REST"), "Zeile\r\n"); }
    EXPECT_EQ(w.dir.Read("VICTIM"), "keep me");
  }
}

}  // namespace
}  // namespace velk
