// Tests of the monitor splitter: whole QSO files byte for byte for the
// main cases of header recognition, sequence tracking and naming, the
// limits and failures, the file walk, and the progress window headless.
#include "monitor/monitor_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <set>
#include <thread>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testing.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "terminal/screen.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using testing::CrLf;
using testing::FixedTime;
using testing::kMarker;
using testing::StringOutput;
using testing::Trailer;
using testing::TestConsole;

const std::string kRule(80, '=');


// A whole QSO file: the header lines 1 to 6, then body and trailer.
std::string QsoFile(const std::string& from, const std::string& to, const std::string& capture,
                    const std::string& body_and_trailer) {
  return "Datei mit VELK V 1.50 erstellt\r\n"
         " QSO von " + from + " mit " + to + "\r\n"
         " extrahiert am  05.03.24 um 09:05:07\r\n"
         "            aus " + capture + "\r\n" +
         kRule + "\r\n"
         "\r\n" +
         body_and_trailer;
}


std::string I(const std::string& from, const std::string& to, int n_r, int n_s) {
  return "fm " + from + " to " + to + " ctl I" + std::to_string(n_r) + std::to_string(n_s) +
         "^ pid F0";
}

struct MonitorSplitTest : ::testing::Test, testing::MonitorRun {
  std::vector<std::string> Names(const std::string& rel) { return tree.List(rel); }
  std::vector<std::string> QsoNames() { return Names("QSO"); }
  // Splits CAP/T.MON, written from the lines given.
  void Split(const std::vector<std::string>& lines) {
    tree.File("CAP/T.MON", CrLf(lines));
    SplitMonitorCapture(ctx, "C:\\CAP\\T.MON", settings.QsoPath);
  }
  // The end a split ended with.
  ProgramEnd SplitEnding(const std::vector<std::string>& lines) {
    try {
      Split(lines);
    } catch (const ProgramEnd& e) {
      return e;
    }
    ADD_FAILURE() << "the split did not end the program";
    return {};
  }

  const fs::path root{tree.path()};
  const std::string cap = "C:\\CAP\\T.MON";
};

// A dry run names the QSO files as the run would (two QSOs to one call get
// .1 and .2, a name already taken is passed over), tells each frame and
// each missing one, and makes, writes and deletes nothing.
TEST_F(MonitorSplitTest, ADryRunNamesTheFilesAndWritesNothing) {
  struct Watcher : MonitorObserver {
    void FrameTaken(int64_t line, const MonitorFrame&, FrameFate fate, const QsoRecord* record, int seq) override {
      events.push_back(std::to_string(line) + " " + std::to_string(static_cast<int>(fate)) +
                       (record != nullptr ? " " + record->file_name + "/" + std::to_string(seq) : ""));
    }
    void QsoBegins(int number, const QsoRecord& record) override {
      events.push_back("qso " + std::to_string(number) + " " + record.file_name);
    }
    void FrameMissing(const QsoRecord& record, int seq) override {
      events.push_back("missing " + record.file_name + "/" + std::to_string(seq));
    }
    std::vector<std::string> events;
  } watcher;
  tree.File("QSO/QQ2XYZ.1", "an earlier run's");
  settings.DeleteM = true;
  ctx.observer = &watcher;
  ctx.dry = true;
  Split({"fm QQ1ABC to QQ2XYZ ctl I00 pid F0", "Hallo", "fm QQ3DEF to QQ2XYZ ctl I00 pid F0", "Auch",
         "fm QQ2XYZ to QQ1ABC ctl RR1v"});
  EXPECT_EQ(watcher.events, (std::vector<std::string>{
                                "qso 1 C:\\QSO\\QQ2XYZ.2", "1 0 C:\\QSO\\QQ2XYZ.2/0",
                                "qso 2 C:\\QSO\\QQ2XYZ.3", "3 0 C:\\QSO\\QQ2XYZ.3/0", "5 2",
                                "missing C:\\QSO\\QQ2XYZ.2/1", "missing C:\\QSO\\QQ2XYZ.2/2",
                                "missing C:\\QSO\\QQ2XYZ.3/1", "missing C:\\QSO\\QQ2XYZ.3/2"}));
  EXPECT_EQ(QsoNames(), std::vector<std::string>{"QQ2XYZ.1"});
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"), "an earlier run's");
  EXPECT_TRUE(tree.Exists("CAP/T.MON")) << "a dry run deletes nothing";
}

TEST_F(MonitorSplitTest, TwoQsosOfOneConnection) {
  Split({"fm QQ1ABC to QQ2XYZ ctl I00 pid F0", "Hallo", "fm QQ2XYZ to QQ1ABC ctl I00 pid F0",
         "Guten Tag"});
  EXPECT_EQ(QsoNames(), (std::vector<std::string>{"QQ1ABC.1", "QQ2XYZ.1"}));
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"),
            QsoFile("QQ1ABC", "QQ2XYZ", cap, "Hallo" + kMarker + kMarker + Trailer(2)));
  EXPECT_EQ(tree.Read("QSO/QQ1ABC.1"),
            QsoFile("QQ2XYZ", "QQ1ABC", cap, "Guten Tag" + kMarker + kMarker + Trailer(2)));
  EXPECT_TRUE(tree.Exists("CAP/T.MON"));  // DeleteM is off
}

TEST_F(MonitorSplitTest, SequenceCases) {
  const std::string a = "QQ1ABC", b = "QQ2XYZ";
  const std::string hdr = "fm QQ2XYZ to QQ1ABC ctl RR1v";  // any other header
  struct Case {
    std::vector<std::string> lines;
    std::string body;
    const char* note;
  };
  const std::vector<Case> cases = {
      {{I(a, b, 0, 0), "a", I(a, b, 0, 1), "b"},
       "ab" + kMarker + Trailer(1),
       "frames 0 and 1, then the end: the third slot written is missing"},
      {{I(a, b, 0, 0), "f0", I(a, b, 0, 1), "f1", I(a, b, 0, 2), "f2", I(a, b, 0, 3), "f3", hdr},
       "f0f1f2f3" + Trailer(0),
       "three frames wait after the one written; the end writes them"},
      {{I(a, b, 0, 0), "f0", hdr, I(a, b, 0, 1), "f1", hdr, I(a, b, 0, 3), "f3", hdr,
        I(a, b, 0, 4), "f4", hdr, I(a, b, 0, 5), "f5", hdr},
       "f0f1" + kMarker + "f3f4f5" + Trailer(1),
       "frame 2 not heard: a marker, frame 3 on the next line"},
      {{I(a, b, 0, 0), "first", I(a, b, 0, 0), "again", I(a, b, 0, 1), "next"},
       "firstnext" + kMarker + Trailer(1),
       "a repeated frame while the first copy waits adds nothing"},
      {{I(a, b, 0, 0), "a", I(a, b, 0, 1), I(a, b, 0, 2), "c"},
       "a" + kMarker + "c" + Trailer(1),
       "a frame without text is missing"},
      {{I(a, b, 0, 0), std::string(50, 'x'), I(a, b, 0, 1), std::string(40, 'y'), I(a, b, 0, 2),
        "z"},
       std::string(50, 'x') + "\r\n" + std::string(40, 'y') + "z" + Trailer(0),
       "50 + 40 characters: the second frame starts a new line"},
      {{I(a, b, 0, 0), std::string(50, 'x'), I(a, b, 0, 1), std::string(30, 'y'), I(a, b, 0, 2),
        "z"},
       std::string(50, 'x') + std::string(30, 'y') + "\r\nz" + Trailer(0),
       "50 + 30 characters: one line of 80"},
      {{I(a, b, 0, 0), "abc", "de", I(a, b, 0, 1), "fg", I(a, b, 0, 2), "end", "", I(a, b, 0, 3),
        "next"},
       "abc\r\ndefgend\r\nnext" + Trailer(0),
       "lines inside a frame run on; after an empty last line the next frame starts a line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    fs::remove_all(root / "QSO");
    fs::create_directory(root / "QSO");
    Split(c.lines);
    ASSERT_EQ(QsoNames(), std::vector<std::string>{"QQ2XYZ.1"});
    EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"), QsoFile(a, b, cap, c.body));
  }
}

TEST_F(MonitorSplitTest, HeadersThatStartNothing) {
  const std::string a = "QQ1ABC", b = "QQ2XYZ";
  Split({
      "text before any I frame",
      I(a, b, 0, 0),
      "one",
      "fm QQ1ABC to QQ2XYZ via QQ3DIG* ctl I01^ pid F0",  // no header: text of frame 0
      "two",
      "fm QQ2XYZ to QQ1ABC ctl RR1-",
      "dropped after RR",
      "fm QQ1ABC to QQ2XYZ ctl RNR1+",
      "fm QQ1ABC to QQ2XYZ ctl SABM+",
      "fm QQ2XYZ to QQ1ABC ctl UA-",
      "fm QQ1ABC to QQCQ ctl UI^ pid F0",
      "dropped after UI",
      "fm QQ1ABC to QQ2XYZ ctl I08^ pid F0",  // no slot 8: starts nothing
      "dropped after I08",
      "fm QQ5AAA to QQ6BBB ctl I09^ pid F0",  // not even a new QSO
      "dropped after I09",
      I(a, b, 0, 1),
      "three",
  });
  EXPECT_EQ(QsoNames(), std::vector<std::string>{"QQ2XYZ.1"});
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"),
            QsoFile(a, b, cap,
                    "one\r\nfm QQ1ABC to QQ2XYZ via QQ3DIG* ctl I01^ pid F0\r\ntwothree" + kMarker +
                        Trailer(1)));
}

// A monitor capture saved with LF alone, with CR alone or with the line
// ends mixed splits into the same QSO files, byte for byte, as its CR LF
// copy.
TEST_F(MonitorSplitTest, EveryLineEndFormSplitsIntoTheSameQsoFiles) {
  const std::string a = "QQ1ABC", b = "QQ2XYZ";
  const std::string crlf = CrLf({
      "fm QQ1ABC to QQ2XYZ ctl SABM+", "fm QQ2XYZ to QQ1ABC ctl UA-", I(a, b, 0, 0), "Hallo", "",
      "zwei Zeilen", I(b, a, 1, 0), "Guten Tag", std::string(300, 'l'), I(a, b, 1, 1), "",
      I(a, b, 1, 3), "nach der L\x81" "cke", "fm QQ1ABC to QQ2XYZ ctl RR4-", I(b, a, 4, 1),
      std::string(255, 'm'), "", "", "fm QQ2XYZ to QQ1ABC ctl DISC+"});
  std::vector<std::string> names;
  std::map<std::string, std::string> expected;
  for (const testing::LineEndForm& form : testing::LineEndForms(crlf)) {
    SCOPED_TRACE(form.name);
    fs::remove_all(root / "QSO");
    fs::create_directory(root / "QSO");
    tree.File("CAP/T.MON", form.bytes);
    SplitMonitorCapture(ctx, cap, settings.QsoPath);
    std::map<std::string, std::string> qsos;
    for (const std::string& n : QsoNames()) qsos[n] = tree.Read("QSO/" + n);
    if (expected.empty()) {
      expected = qsos;
      ASSERT_EQ(qsos.size(), 2u);
      EXPECT_EQ(qsos["QQ2XYZ.1"],
                QsoFile(a, b, cap, "Hallo\r\n\r\nzwei Zeilen" + kMarker + "nach der L\x81" "cke" +
                                       Trailer(1)));
      continue;
    }
    EXPECT_EQ(qsos, expected);
  }
}

TEST_F(MonitorSplitTest, SequenceCharacterThatIsNoDigitCountsAsZero) {
  Split({"fm QQ1ABC to QQ2XYZ ctl I0x pid F0", "zero", "fm QQ1ABC to QQ2XYZ ctl I01 pid F0", "one"});
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"),
            QsoFile("QQ1ABC", "QQ2XYZ", cap, "zeroone" + kMarker + Trailer(1)));
}

TEST_F(MonitorSplitTest, ExcludeMyCallUsesItAsAPattern) {
  settings.MyCall = "QQ1ABC";
  const std::vector<std::string> lines = {
      I("QQ1ABC-3", "QQ2XYZ", 0, 0), "mine out", I("QQ2XYZ", "QQ1ABC-3", 0, 0), "mine in",
      I("QQ5AAA", "QQ6BBB", 0, 0),   "other",
  };
  settings.ExcludeMyCall = true;
  Split(lines);
  EXPECT_EQ(QsoNames(), std::vector<std::string>{"QQ6BBB.1"});
  EXPECT_EQ(tree.Read("QSO/QQ6BBB.1"),
            QsoFile("QQ5AAA", "QQ6BBB", cap, "other" + kMarker + kMarker + Trailer(2)));

  fs::remove_all(root / "QSO");
  fs::create_directory(root / "QSO");
  settings.ExcludeMyCall = false;
  Split(lines);
  EXPECT_EQ(QsoNames(), (std::vector<std::string>{"QQ1ABC.1", "QQ2XYZ.1", "QQ6BBB.1"}));

  // An empty MyCall (option /MYCALL alone) leaves nothing out; as an empty
  // pattern it used to match every call, so no file came and DeleteM
  // deleted the capture.
  fs::remove_all(root / "QSO");
  fs::create_directory(root / "QSO");
  settings.ExcludeMyCall = true;
  settings.MyCall = "";
  Split(lines);
  EXPECT_EQ(QsoNames(), (std::vector<std::string>{"QQ1ABC.1", "QQ2XYZ.1", "QQ6BBB.1"}));
}

TEST_F(MonitorSplitTest, ExistingFilesGetTheNextNumberAndStayUnchanged) {
  tree.File("QSO/QQ2XYZ.1", "older run");
  tree.File("QSO/qq5aaa.1", "lower case counts too");
  Split({I("QQ1ABC", "QQ2XYZ-2", 0, 0), "x", I("QQ7CCC", "QQ5AAA", 0, 0), "y",
         I("QQ8DDD", "QQ2XYZ", 0, 0), "z"});
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"), "older run");
  EXPECT_EQ(tree.Read("QSO/qq5aaa.1"), "lower case counts too");
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.2"),
            QsoFile("QQ1ABC", "QQ2XYZ-2", cap, "x" + kMarker + kMarker + Trailer(2)));
  EXPECT_EQ(tree.Read("QSO/QQ5AAA.2"),
            QsoFile("QQ7CCC", "QQ5AAA", cap, "y" + kMarker + kMarker + Trailer(2)));
  // Another QSO to the same base name takes the next number in the same run.
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.3"),
            QsoFile("QQ8DDD", "QQ2XYZ", cap, "z" + kMarker + kMarker + Trailer(2)));
}

TEST_F(MonitorSplitTest, DirectoriesAndLinksTakeTheirNumbers) {
  // A directory at QQ2XYZ.1 and a link at QQ2XYZ.2 that points out of the
  // QSO directory, to a file not there: both numbers are taken.
  fs::create_directory(root / "QSO" / "QQ2XYZ.1");
  fs::create_symlink(root / "OUTSIDE", root / "QSO" / "QQ2XYZ.2");
  Split({I("QQ1ABC", "QQ2XYZ", 0, 0), "x"});
  EXPECT_FALSE(fs::exists(root / "OUTSIDE"));
  EXPECT_TRUE(fs::is_directory(root / "QSO" / "QQ2XYZ.1"));
  EXPECT_TRUE(fs::is_symlink(root / "QSO" / "QQ2XYZ.2"));
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.3"),
            QsoFile("QQ1ABC", "QQ2XYZ", cap, "x" + kMarker + kMarker + Trailer(2)));
}

TEST_F(MonitorSplitTest, FileNamesFromCallsAreSafe) {
  struct Case {
    std::string to;
    std::string name;
    const char* note;
  };
  const std::vector<Case> cases = {
      {"CQ", "CQ.1", "short call"},
      {"QQ2XYZ-15", "QQ2XYZ.1", "the suffix drops out"},
      {"QQ9ZDF5", "QQ9ZDF.1", "the letters stop at a digit"},
      {"Q6ABC", "Q6ABC.1", "three characters, then letters"},
      {"../../X", "QSO.1", "nothing usable is left"},
      {"A/BCD", "ABCD.1", "no separator"},
      {"..\\CDEF", "CDEF.1", "no backslash, no dots in front"},
      {"C:XYZ", "CXYZ.1", "no drive"},
      {std::string("Q\x01QABC"), "QQABC.1", "no control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    fs::remove_all(root / "QSO");
    fs::create_directory(root / "QSO");
    EXPECT_EQ(QsoBaseName(c.to).str() + ".1", c.name);
    Split({"fm QQ1ABC to " + c.to + " ctl I00 pid F0", "t"});
    EXPECT_EQ(QsoNames(), std::vector<std::string>{c.name});
    // Nothing was written outside the QSO directory.
    EXPECT_EQ(Names(""), (std::vector<std::string>{"CAP", "QSO"}));
  }
}

TEST_F(MonitorSplitTest, LongOutputPathNeverCutsTheNumber) {
  // 66 characters of path: base QQ2XYZ and numbers of two digits reach
  // past 79 characters.
  const std::string dir(58, 'D');
  fs::create_directory(root / dir);
  settings.QsoPath = "C:\\" + dir + "\\";
  for (int n = 1; n <= 10; ++n) tree.File(dir + "/QQ2XYZ." + std::to_string(n), "old");
  Split({I("QQ1ABC", "QQ2XYZ", 0, 0), "x"});
  EXPECT_EQ(tree.Read(dir + "/QQ2XYZ.1"), "old");
  EXPECT_EQ(tree.Read(dir + "/QQ2XYZ.10"), "old");
  EXPECT_EQ(tree.Read(dir + "/QQ2XYZ.11"),
            QsoFile("QQ1ABC", "QQ2XYZ", cap, "x" + kMarker + kMarker + Trailer(2)));
}

// A QSO path of 200 characters (five levels below drive C) is used whole:
// the files land in it, not beside it, their names not cut.
TEST_F(MonitorSplitTest, LongQsoPathIsNotCut) {
  std::string rel;
  for (int level = 0; level < 5; ++level) rel += (level == 0 ? "" : "/") + std::string(38, static_cast<char>('A' + level));
  fs::create_directories(root / rel);
  settings.QsoPath = "C:\\" + rel + "\\";
  std::replace(settings.QsoPath.data(), settings.QsoPath.data() + settings.QsoPath.size(), '/', '\\');
  ASSERT_GT(settings.QsoPath.size(), 195u);
  Split({I("QQ1ABC", "QQ2XYZ", 0, 0), "x", I("QQ2XYZ", "QQ1ABC", 0, 0), "y"});
  EXPECT_EQ(Names(rel), (std::vector<std::string>{"QQ1ABC.1", "QQ2XYZ.1"}));
  EXPECT_EQ(tree.Read(rel + "/QQ2XYZ.1"), QsoFile("QQ1ABC", "QQ2XYZ", cap, "x" + kMarker + kMarker + Trailer(2)));
  EXPECT_EQ(QsoNames(), std::vector<std::string>{}) << "nothing beside it";
}

// Links planted as QSO files (one to a file outside, one pointing nowhere)
// are passed over and named; nothing outside the QSO directory changes.
TEST_F(MonitorSplitTest, NoQsoFileIsWrittenThroughALink) {
  tree.File("OUTSIDE", "draussen");
  fs::create_symlink(root / "OUTSIDE", root / "QSO/QQ2XYZ.1");
  fs::create_symlink(root / "NEW", root / "QSO/QQ2XYZ.2");
  Split({I("QQ1ABC", "QQ2XYZ", 0, 0), "x"});
  EXPECT_EQ(tree.Read("OUTSIDE"), "draussen");
  EXPECT_FALSE(tree.Exists("NEW"));
  EXPECT_TRUE(fs::is_symlink(root / "QSO/QQ2XYZ.1"));
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.3"), QsoFile("QQ1ABC", "QQ2XYZ", cap, "x" + kMarker + kMarker + Trailer(2)));
  EXPECT_EQ(tc.backend->error_lines_,
            (std::vector<std::string>{"Link oder keine Datei, nicht beschrieben: C:\\QSO\\QQ2XYZ.1",
                                      "Link oder keine Datei, nicht beschrieben: C:\\QSO\\QQ2XYZ.2"}));
}

// A name taken by another run between the look and the creation (here:
// made by a second writer) is never written to: the next number is used.
TEST_F(MonitorSplitTest, AQsoFileIsCreatedExclusively) {
  QsoFileWriter first(files), second(files);
  QsoRecord a = NewQsoRecord("QQ1ABC", "QQ2XYZ", "", 0);
  QsoRecord b = NewQsoRecord("QQ3DEF", "QQ2XYZ", "", 0);
  first.Create(a, "C:\\QSO\\", "from a\r\n");
  second.Create(b, "C:\\QSO\\", "from b\r\n");
  EXPECT_EQ(a.file_name, "C:\\QSO\\QQ2XYZ.1");
  EXPECT_EQ(b.file_name, "C:\\QSO\\QQ2XYZ.2");
  // The first run's file is replaced by a link behind its back: its next
  // block is refused rather than written through the link.
  tree.File("OUTSIDE", "draussen");
  fs::remove(root / "QSO/QQ2XYZ.1");
  fs::create_symlink(root / "OUTSIDE", root / "QSO/QQ2XYZ.1");
  first.Write(a, "more");
  try {
    first.Drain(a);
    ADD_FAILURE() << "written through the link";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.kind, EndKind::kRunTimeError);
  }
  EXPECT_EQ(tree.Read("OUTSIDE"), "draussen");
  second.Write(b, "rest");
  second.Drain(b);
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.2"), "from b\r\nrest");
}

// The names come from one look at the directory per run: names in any
// case and non-files found there are passed over, and a name another run
// made after that look is still never written to.
TEST_F(MonitorSplitTest, NumbersFromOneListingStillSkipNamesTakenSince) {
  tree.File("QSO/qq2xyz.1", "klein");
  fs::create_directories(root / "QSO/QQ2XYZ.2");
  QsoFileWriter w(files);
  std::vector<std::string> refused;
  QsoRecord a = NewQsoRecord("QQ1ABC", "QQ2XYZ", "", 0);
  w.Create(a, "C:\\QSO\\", "a\r\n", [&](const std::string& n) { refused.push_back(n); });
  EXPECT_EQ(a.file_name, "C:\\QSO\\QQ2XYZ.3");
  EXPECT_EQ(refused, std::vector<std::string>{"C:\\QSO\\QQ2XYZ.2"});
  tree.File("QSO/QQ2XYZ.4", "von nebenan");
  QsoRecord b = NewQsoRecord("QQ3DEF", "QQ2XYZ", "", 0);
  w.Create(b, "C:\\QSO\\", "b\r\n");
  EXPECT_EQ(b.file_name, "C:\\QSO\\QQ2XYZ.5");
  EXPECT_EQ(tree.Read("QSO/qq2xyz.1"), "klein");
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.4"), "von nebenan");
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.5"), "b\r\n");
}

// Two writers (as two velk M runs would) racing for the same names in
// lockstep: no name is ever given to both.
TEST_F(MonitorSplitTest, WritersRacingForTheSameNamesNeverShareAFile) {
  constexpr int kRounds = 60;
  std::barrier lockstep(2);
  auto racer = [&](const char* from, std::vector<std::string>* names) {
    QsoFileWriter w(files);
    for (int i = 0; i < kRounds; ++i) {
      QsoRecord r = NewQsoRecord(from, "QQ2XYZ", "", 0);
      lockstep.arrive_and_wait();
      w.Create(r, "C:\\QSO\\", from);
      names->push_back(r.file_name);
    }
  };
  std::vector<std::string> a, b;
  std::thread ta(racer, "QQ1ABC", &a);
  std::thread tb(racer, "QQ3DEF", &b);
  ta.join();
  tb.join();
  std::set<std::string> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), 2u * kRounds);
  for (const std::string& n : a) EXPECT_EQ(tree.Read("QSO/" + n.substr(7)), "QQ1ABC");
}

TEST_F(MonitorSplitTest, TheTwoHundredFirstQsoEndsTheProgram) {
  settings.DeleteM = true;
  // To calls QQ1AAX, QQ1ABX, ...: a file name of their own each.
  auto call = [](int q) {
    return std::string("QQ1") + static_cast<char>('A' + q / 26) + static_cast<char>('A' + q % 26) + "X";
  };
  std::vector<std::string> lines;
  for (int q = 0; q < 201; ++q) {
    lines.push_back(I("QQ9ZZZ", call(q), 0, 0));
    lines.push_back("text " + std::to_string(q));
  }
  // QSO 1 has written frames 0 to 2 when the next QSO's header ends its
  // frame 5; the other QSOs have written nothing but their header lines.
  const std::string q1 = call(0);
  lines.insert(lines.begin() + 2, {I("QQ9ZZZ", q1, 0, 1), "b", I("QQ9ZZZ", q1, 0, 2), "c",
                                   I("QQ9ZZZ", q1, 0, 3), "d", I("QQ9ZZZ", q1, 0, 4), "e",
                                   I("QQ9ZZZ", q1, 0, 5), "f"});
  const ProgramEnd end = SplitEnding(lines);
  EXPECT_EQ(end.kind, EndKind::kFatal);
  EXPECT_EQ(end.text, "Maximal 200 QSOs");
  EXPECT_EQ(tc.backend->error_lines_, std::vector<std::string>{"Maximal 200 QSOs"});
  EXPECT_EQ(QsoNames().size(), 200u);
  EXPECT_FALSE(tree.Exists("QSO/" + call(200) + ".1"));
  // As written so far, without trailer.
  EXPECT_EQ(tree.Read("QSO/" + q1 + ".1"), QsoFile("QQ9ZZZ", q1, cap, "text 0bc"));
  EXPECT_EQ(tree.Read("QSO/" + call(199) + ".1"), QsoFile("QQ9ZZZ", call(199), cap, ""));
  EXPECT_TRUE(tree.Exists("CAP/T.MON"));
}

TEST_F(MonitorSplitTest, TooLittleMemoryForAnotherQso) {
  // Room for the window and one QSO; the second would leave less than two
  // screen copies free.
  heap = HeapAccount(kWindowRecordBytes + 4000 + kQsoRecordBytes + kQsoRecordBytes + 7999);
  const ProgramEnd end =
      SplitEnding({I("QQ1ABC", "QQ2XYZ", 0, 0), "x", I("QQ2XYZ", "QQ1ABC", 0, 0), "y"});
  EXPECT_EQ(end.kind, EndKind::kFatal);
  EXPECT_EQ(end.text, "kein freier Speicherplatz f\x81r 2 QSOs");
  EXPECT_EQ(QsoNames(), std::vector<std::string>{"QQ2XYZ.1"});
}

TEST_F(MonitorSplitTest, MissingQsoPathIsErrorThreeAndKeepsTheCapture) {
  settings.QsoPath = "C:\\NOWHERE\\";
  settings.DeleteM = true;
  const ProgramEnd end = SplitEnding({I("QQ1ABC", "QQ2XYZ", 0, 0), "x"});
  EXPECT_EQ(end.kind, EndKind::kRunTimeError);
  EXPECT_EQ(end.error_number, 3);
  EXPECT_TRUE(tree.Exists("CAP/T.MON"));
  EXPECT_FALSE(tree.Exists("NOWHERE"));
}

TEST_F(MonitorSplitTest, MissingCaptureIsErrorTwo) {
  try {
    SplitMonitorCapture(ctx, "C:\\CAP\\NONE.MON", settings.QsoPath);
    ADD_FAILURE() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.kind, EndKind::kRunTimeError);
    EXPECT_EQ(e.error_number, 2);
  }
}

TEST_F(MonitorSplitTest, DeleteMRemovesTheCaptureAfterTheQsoFiles) {
  settings.DeleteM = true;
  Split({I("QQ1ABC", "QQ2XYZ", 0, 0), "x"});
  EXPECT_FALSE(tree.Exists("CAP/T.MON"));
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"),
            QsoFile("QQ1ABC", "QQ2XYZ", cap, "x" + kMarker + kMarker + Trailer(2)));
  // A capture without I frames gives no file: it may be the only copy of
  // what was heard, so it stays; an empty one goes.
  Split({"fm QQ1ABC to QQ2XYZ ctl SABM+", "fm QQ2XYZ to QQ1ABC ctl UA-"});
  EXPECT_TRUE(tree.Exists("CAP/T.MON"));
  EXPECT_EQ(QsoNames(), std::vector<std::string>{"QQ2XYZ.1"});
  tree.File("CAP/T.MON", "");
  SplitMonitorCapture(ctx, "C:\\CAP\\T.MON", settings.QsoPath);
  EXPECT_FALSE(tree.Exists("CAP/T.MON"));
}

TEST_F(MonitorSplitTest, LargeQsosGoOutInBlocksUnchanged) {
  // Two QSOs of several buffer sizes each, interleaved, with holes and
  // repeats: the files equal what the tracker writes straight to memory.
  std::optional<QsoRecord> ra, rb;  // made at each QSO's first frame
  StringOutput oa, ob;
  std::vector<std::string> lines;
  QsoRecord* cur = nullptr;
  StringOutput* cur_out = nullptr;
  int cur_s = 0;
  auto header = [&](QsoRecord* r, StringOutput* o, const std::string& line, int s) {
    if (cur) CloseFrame(*cur, cur_s, *cur_out);
    lines.push_back(line);
    cur = r;
    cur_out = o;
    cur_s = s;
  };
  auto text = [&](const std::string& line) {
    lines.push_back(line);
    AddFrameLine(*cur, cur_s, line);
  };
  for (int i = 0; i < 24000; ++i) {
    const bool to_a = (i * 7) % 3 != 0;
    const int s = i % 8;
    if (i % 97 == 13) continue;  // not heard
    std::optional<QsoRecord>& r = to_a ? ra : rb;
    if (!r) r = NewQsoRecord("", "", "", s);
    header(&*r, to_a ? &oa : &ob,
           to_a ? I("QQ1ABC", "QQ2XYZ", 0, s) : I("QQ2XYZ", "QQ1ABC", 0, s), s);
    text("frame " + std::to_string(i) + std::string(i % 90, '.'));
    if (i % 5 == 0) text("second line of " + std::to_string(i));
  }
  CloseFrame(*cur, cur_s, *cur_out);
  FinishQso(*ra, oa);
  FinishQso(*rb, ob);
  ASSERT_GT(oa.text.size(), 8 * kQsoBufferBytes);
  Split(lines);
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"), QsoFile("QQ1ABC", "QQ2XYZ", cap, oa.text));
  EXPECT_EQ(tree.Read("QSO/QQ1ABC.1"), QsoFile("QQ2XYZ", "QQ1ABC", cap, ob.text));
}

TEST_F(MonitorSplitTest, WildcardWalkSplitsEveryPlainMatch) {
  tree.File("CAP/A.MON", CrLf({I("QQ1ABC", "QQ2XYZ", 0, 0), "from a"}));
  tree.File("CAP/b.mon", CrLf({I("QQ1ABC", "QQ2XYZ", 0, 0), "from b"}));
  tree.File("CAP/C.TXT", CrLf({I("QQ1ABC", "QQ2XYZ", 0, 0), "not matched"}));
  tree.File("CAP/.H.MON", CrLf({I("QQ1ABC", "QQ2XYZ", 0, 0), "hidden"}));
  fs::create_directory(root / "CAP" / "D.MON");
  SplitMonitorFiles(ctx, "C:\\CAP\\*.MON");
  EXPECT_EQ(QsoNames(), (std::vector<std::string>{"QQ2XYZ.1", "QQ2XYZ.2"}));
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.1"),
            QsoFile("QQ1ABC", "QQ2XYZ", "C:\\CAP\\A.MON", "from a" + kMarker + kMarker + Trailer(2)));
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.2"),
            QsoFile("QQ1ABC", "QQ2XYZ", "C:\\CAP\\b.mon", "from b" + kMarker + kMarker + Trailer(2)));

  // No match, an empty pattern, a missing directory: nothing happens.
  SplitMonitorFiles(ctx, "C:\\CAP\\*.XYZ");
  SplitMonitorFiles(ctx, "");
  SplitMonitorFiles(ctx, "C:\\NONE\\*.MON");
  EXPECT_EQ(QsoNames().size(), 2u);
  // A plain file name names that file.
  SplitMonitorFiles(ctx, "C:\\CAP\\C.TXT");
  EXPECT_EQ(QsoNames(), (std::vector<std::string>{"QQ2XYZ.1", "QQ2XYZ.2", "QQ2XYZ.3"}));
  EXPECT_EQ(tree.Read("QSO/QQ2XYZ.3"), QsoFile("QQ1ABC", "QQ2XYZ", "C:\\CAP\\C.TXT",
                                         "not matched" + kMarker + kMarker + Trailer(2)));
}

TEST_F(MonitorSplitTest, QsoFilesMadeOnTheWayAreNotSplit) {
  // Captures and QSO files in one directory, every file matching: only the
  // captures there were at the start are split (and, with DeleteM,
  // deleted); a QSO file split again would be deleted too.
  settings.QsoPath = "C:\\CAP\\";
  settings.DeleteM = true;
  tree.File("CAP/A.MON", CrLf({I("QQ1ABC", "QQ2XYZ", 0, 0), "from a"}));
  tree.File("CAP/B.MON", CrLf({I("QQ3DEF", "QQ4UVW", 0, 0), "from b"}));
  SplitMonitorFiles(ctx, "C:\\CAP\\*.*");
  EXPECT_EQ(Names("CAP"), (std::vector<std::string>{"QQ2XYZ.1", "QQ4UVW.1"}));
  EXPECT_EQ(tree.Read("CAP/QQ4UVW.1"),
            QsoFile("QQ3DEF", "QQ4UVW", "C:\\CAP\\B.MON", "from b" + kMarker + kMarker + Trailer(2)));
}

// ---- the window, headless ----------------------------------------------------

struct MonitorWindowTest : MonitorSplitTest {
  MonitorWindowTest() {
    colors.TextColor = 0x1E;
    colors.WindowBorderColor = 0x1B;
    colors.FragmentMessageColor = 0x4F;
    // Every work frame asked for is shown: time runs on 50 ms a reading.
    tc.console->SetClock([t = int64_t{0}]() mutable { return t += kWorkFrameMs; });
  }
  const std::vector<Screen>& Frames() { return tc.backend->frames; }
};

std::string Rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(MonitorWindowTest, WindowSpinnerBarAndQsoNotes) {
  std::vector<std::string> lines = {I("QQ1ABC", "QQ2XYZ", 0, 0)};
  for (int i = 0; i < 23; ++i) lines.push_back("line " + std::to_string(i));
  lines.push_back(I("QQ2XYZ", "QQ1ABC", 0, 0));
  Split(lines);  // 25 lines: the spinner draws on the 10th and the 20th

  ASSERT_GE(Frames().size(), 3u);
  const Screen& first = Frames().front();  // just opened
  const Screen& last = Frames().back();    // as the window closes
  // Window (8, 6)-(68, 14): 0-based columns 7..67, rows 5..13.
  const std::string title = "   sortiere: C:\\CAP\\T.MON ";
  const std::string inside = "\u2551" + std::string(59, ' ') + "\u2551";
  const std::string top_line = "\u2554" + Rep("\u2550", 3) + title + Rep("\u2550", 30) + "\u2557";
  EXPECT_EQ(DumpText(first, 7, 5, 67, 13),
            top_line + "\n" + Rep(inside + "\n", 7) + "\u255a" + Rep("\u2550", 3) +
                std::string(52, ' ') + Rep("\u2550", 4) + "\u255d");
  auto note = [](const std::string& text) {
    return "\u2551" + text + std::string(59 - text.size(), ' ') + "\u2551\n";
  };
  EXPECT_EQ(DumpText(last, 7, 5, 67, 13),
            "\u2554" + Rep("\u2550", 3) + " /" + title.substr(2) + Rep("\u2550", 30) + "\u2557\n" +
                note("QSO 1  von QQ1ABC mit QQ2XYZ") +
                note("Dateiname:C:\\QSO\\QQ2XYZ.1") +
                inside + "\n" +
                note("QSO 2  von QQ2XYZ mit QQ1ABC") +
                note("Dateiname:C:\\QSO\\QQ1ABC.1") +
                inside + "\n" + inside + "\n" +
                "\u255a" + Rep("\u2550", 3) + " " + std::string(50, '#') + " " + Rep("\u2550", 4) + "\u255d");
  // Colours: frame, title, spinner, bar; the QSO notes in the fragment
  // colour over a window cleared in the text colour; the shadow.
  EXPECT_EQ(last.At(7, 5).attr, 0x1B);
  EXPECT_EQ(last.At(14, 5).attr, 0x1E);
  EXPECT_EQ(last.At(12, 5).attr, 0x1E);
  EXPECT_EQ(last.At(30, 13).attr, 0x1E);
  EXPECT_EQ(last.At(8, 6).attr, 0x4F);   // "QSO 1 ..."
  EXPECT_EQ(last.At(32, 7).attr, 0x4F);  // the last character of "Dateiname:..."
  EXPECT_EQ(last.At(8, 9).attr, 0x4F);   // "QSO 2 ..."
  EXPECT_EQ(last.At(50, 6).attr, 0x1E);  // after a note's text: as cleared
  EXPECT_EQ(last.At(50, 8).attr, 0x1E);
  EXPECT_EQ(last.At(68, 9).attr, 8);
  EXPECT_EQ(last.At(30, 14).attr, 8);

  // The bar only grows; the spinner showed its first glyph on the way.
  int previous = -1;
  bool saw_first_glyph = false;
  for (const Screen& f : Frames()) {
    int fill = 0;
    for (int c = 12; c < 62; ++c) fill += f.At(c, 13).ch == '#';
    EXPECT_GE(fill, previous);
    previous = fill;
    saw_first_glyph = saw_first_glyph || f.At(12, 5).ch == 179;
  }
  EXPECT_EQ(previous, 50);
  EXPECT_TRUE(saw_first_glyph);
}

TEST_F(MonitorWindowTest, ClosedAtOnceWithTheScreenAsBefore) {
  testing::FillPattern(kit.screen);
  kit.screen.SetTextAttr(0x07);
  kit.screen.GotoXY(3, 4);
  const std::vector<Cell> before = kit.screen.Cells();
  Split({I("QQ1ABC", "QQ2XYZ", 0, 0), "x"});
  EXPECT_EQ(kit.windows.Depth(), 0u);
  EXPECT_TRUE(kit.screen.Cells() == before);
  EXPECT_EQ(kit.screen.TextAttr(), 0x07);
  EXPECT_EQ(kit.screen.WhereX(), 3);
  EXPECT_EQ(kit.screen.WhereY(), 4);
}

TEST_F(MonitorWindowTest, FiftyLineScreenPlacesTheWindowHigher) {
  kit.console.SetTextMode(kModeHighRes);
  kit.windows.ReadScreenGeometry();
  Split({I("QQ1ABC", "QQ2XYZ", 0, 0), "x"});
  const Screen& first = Frames().front();
  // B = 49 - 10: the bottom frame line is 0-based row 38.
  EXPECT_EQ(first.At(7, 38).ch, 200);
  EXPECT_EQ(first.At(67, 38).ch, 188);
  EXPECT_EQ(Frames().back().At(12, 38).ch, '#');
}

}  // namespace
}  // namespace velk
