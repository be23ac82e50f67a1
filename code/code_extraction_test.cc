#include "code/code_extraction.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::CrLf;
using testing::ScreenKit;
using testing::SevenPlus;
using testing::Uuencode;

std::string Part(int n, int total, const std::string& name = "TEST.ZIP") {
  char head[80];
  std::snprintf(head, sizeof head, " go_7+. %03d of %03d %s 0001234 ", n, total, name.c_str());
  return std::string(head) + "\r\n" + "daten" + std::to_string(n) + "a\r\n" + "daten" + std::to_string(n) +
         "b\r\n" + " stop_7+. (TEST.P0" + std::to_string(n) + ")\r\n";
}

std::string Mail(const std::string& body) {
  return "From: QQ1ABC\r\nSubject: Datei\r\n\r\n" + body + "73 de QQ1ABC\r\n";
}

struct CodeRun {
  explicit CodeRun(std::vector<CodeDefinition> defs) : codes(std::move(defs)) {
    kit.settings.CodePath = "C:\\CODE\\";
    kit.dir.Dir("CODE");
    kit.backend->keep_frames = true;
    // Every work frame asked for is shown: time runs on 50 ms a reading.
    kit.console.SetClock([t = int64_t{0}]() mutable { return t += kWorkFrameMs; });
  }
  void Extract(const std::string& message) {
    CodeExtractor x(kit.ui, kit.fs, codes, scanner);
    x.ExtractCodes(PString("C:\\MAIL\\ALLE\\" + message));
    written = x.written();
  }
  std::string Out(const std::string& name) const { return kit.ReadHostFile("CODE/" + name); }
  std::vector<std::string> CodeFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kit.dir.path() + "/CODE"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScreenKit kit;
  Scanner scanner;
  std::vector<CodeDefinition> codes;
  std::vector<PString> written;
};


TEST(CodeFileName, TemplatesByTotal) {
  const CodeDefinition c = SevenPlus();
  struct Case {
    int part, total;
    const char* name;
  } cases[] = {{2, 3, "TEST.002"}, {1, 1, "TEST.7PL"}, {0, 0, "TEST.7PL"}, {12, 20, "TEST.012"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(CodeFileName(c, "TEST", k.part, k.total), k.name);
  }
}

TEST(ExtractCodes, EndModeZeroKeepsTheEndLineEndModeOneLeavesItOut) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CodeRun run({SevenPlus(mode)});
    run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(2, 3)));
    run.Extract("ALLE.001");
    ASSERT_EQ(run.written.size(), 1u);
    EXPECT_EQ(run.written[0], "C:\\CODE\\TEST.002");
    std::string want = CrLf({" go_7+. 002 of 003 TEST.ZIP 0001234 ", "daten2a", "daten2b"});
    if (mode == 0) want += " stop_7+. (TEST.P02)\r\n";
    EXPECT_EQ(run.Out("TEST.002"), want);
  }
}

TEST(ExtractCodes, OnePartCodesUseTheSingleTemplate) {
  CodeRun run({SevenPlus(), Uuencode()});
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.001",
                        Mail(Part(1, 1, "EINS.ZIP") + CrLf({"begin 644 prog.zip", "M12345", "`", "end"})));
  run.Extract("ALLE.001");
  EXPECT_EQ(run.CodeFiles(), (std::vector<std::string>{"EINS.7PL", "prog.UUE"}));
  EXPECT_EQ(run.Out("prog.UUE"), CrLf({"begin 644 prog.zip", "M12345", "`", "end"}));
}

TEST(ExtractCodes, BlockWithoutEndLineEndsAtTheNextHeaderOrTheFileEnd) {
  CodeRun run({SevenPlus(), Uuencode()});
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.001",
                        CrLf({" go_7+. 001 of 002 TEST.ZIP x", "a", "begin 644 prog.zip", "M1", "M2"}));
  run.Extract("ALLE.001");
  EXPECT_EQ(run.Out("TEST.001"), CrLf({" go_7+. 001 of 002 TEST.ZIP x", "a"}));
  // The window is drained with one empty line after the file's last line,
  // which an open block receives.
  EXPECT_EQ(run.Out("prog.UUE"), CrLf({"begin 644 prog.zip", "M1", "M2", ""}));
}

// A message whose lines end with LF, with CR or mixed (edited on Linux,
// say) gives the same code files as its CR LF copy.
TEST(ExtractCodes, EveryLineEndFormGivesTheSameCodeFiles) {
  const std::string crlf =
      Mail(Part(1, 2) + CrLf({"begin 644 prog.zip", "M12345", std::string(300, 'M'), "`", "end"}) + Part(2, 2));
  std::map<std::string, std::string> expected;
  for (const testing::LineEndForm& form : testing::LineEndForms(crlf)) {
    SCOPED_TRACE(form.name);
    CodeRun run({SevenPlus(), Uuencode()});
    run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", form.bytes);
    run.Extract("ALLE.001");
    std::map<std::string, std::string> files;
    for (const std::string& name : run.CodeFiles()) files[name] = run.Out(name);
    if (expected.empty()) {
      expected = files;
      ASSERT_EQ(files.size(), 3u);
      EXPECT_EQ(files["prog.UUE"],
                CrLf({"begin 644 prog.zip", "M12345", std::string(255, 'M'), std::string(45, 'M'), "`", "end"}));
      continue;
    }
    EXPECT_EQ(files, expected);
  }
}

TEST(ExtractCodes, IncrementFindsTheFirstFreeCountedName) {
  struct Case {
    int increment;
    std::vector<std::string> existing;
    std::string target;
  } cases[] = {
      {1, {"TEST.002"}, "TEST.001"},
      {1, {"TEST.001", "TEST.002"}, "TEST.003"},
      {0, {"TEST.002"}, "TEST.002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    CodeRun run({SevenPlus(0, c.increment)});
    for (const std::string& e : c.existing) run.kit.WriteHostFile("CODE/" + e, "alt\r\n");
    run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(2, 3)));
    run.Extract("ALLE.001");
    ASSERT_EQ(run.written.size(), 1u);
    EXPECT_EQ(run.written[0].str(), "C:\\CODE\\" + c.target);
    EXPECT_EQ(run.Out(c.target).substr(0, 8), " go_7+. ");
    for (const std::string& e : c.existing) {
      if (e != c.target) {
        EXPECT_EQ(run.Out(e), "alt\r\n");
      }
    }
  }
}

// The notice boxes the run waited on, each box's text.
std::vector<std::string> Notices(const CodeRun& run) {
  std::vector<std::string> seen;
  for (const auto& shot : run.kit.backend->snapshots) {
    for (int r = 0; r < shot.screen.Rows(); ++r) {
      std::string row = DumpText(shot.screen, 0, r, shot.screen.Columns() - 1, r);
      const size_t at = row.find("Link oder keine Datei");
      if (at == std::string::npos) continue;
      const size_t end = row.find(' ', row.find("C:\\", at));
      seen.push_back(row.substr(at, end - at));
    }
  }
  return seen;
}

TEST(ExtractCodes, IncrementCountsDirectoriesAndLinksAsTaken) {
  // With Increment 1 nothing there is overwritten: not a directory, and
  // not a link that points out of the code path to a file not there.
  CodeRun run({SevenPlus(0, 1)});
  run.kit.AddKeys({13, 13});  // one for each notice
  const std::string dir = run.kit.dir.path();
  std::filesystem::create_directory(dir + "/CODE/TEST.002");
  std::filesystem::create_symlink(dir + "/OUTSIDE", dir + "/CODE/TEST.001");
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(2, 3)));
  run.Extract("ALLE.001");
  ASSERT_EQ(run.written.size(), 1u);
  EXPECT_EQ(run.written[0].str(), "C:\\CODE\\TEST.003");
  EXPECT_EQ(run.Out("TEST.003").substr(0, 8), " go_7+. ");
  EXPECT_FALSE(std::filesystem::exists(dir + "/OUTSIDE"));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/CODE/TEST.002"));
  // Both are named: nothing is written through them.
  EXPECT_EQ(Notices(run), (std::vector<std::string>{"Link oder keine Datei, nicht beschrieben: C:\\CODE\\TEST.002",
                                                    "Link oder keine Datei, nicht beschrieben: C:\\CODE\\TEST.001"}));
}

// A link planted as a code file that Increment 0 would overwrite: nothing
// outside the code path changes, the notice names the link, and the
// following blocks are written.  A pipe or a directory there is refused
// the same way (and a pipe is never opened, so nothing hangs).
TEST(ExtractCodes, Increment0NeverWritesThroughALink) {
  for (const char* planted : {"link", "dangling link", "pipe", "directory"}) {
    SCOPED_TRACE(planted);
    CodeRun run({SevenPlus(0, 0)});
    const std::string dir = run.kit.dir.path();
    run.kit.WriteHostFile("OUTSIDE", "draussen\r\n");
    const std::string at = dir + "/CODE/TEST.002";
    const std::string p = planted;
    if (p == "link") std::filesystem::create_symlink(dir + "/OUTSIDE", at);
    if (p == "dangling link") std::filesystem::create_symlink(dir + "/NEW", at);
    if (p == "pipe") { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }
    if (p == "directory") std::filesystem::create_directory(at);
    run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(2, 3) + Part(3, 3)));
    run.Extract("ALLE.001");
    EXPECT_EQ(run.kit.ReadHostFile("OUTSIDE"), "draussen\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/NEW"));
    EXPECT_EQ(std::filesystem::symlink_status(at).type(),
              p == "pipe" ? std::filesystem::file_type::fifo
              : p == "directory" ? std::filesystem::file_type::directory
                                 : std::filesystem::file_type::symlink);
    EXPECT_EQ(Notices(run), std::vector<std::string>{"Link oder keine Datei, nicht beschrieben: C:\\CODE\\TEST.002"});
    ASSERT_EQ(run.written.size(), 1u);
    EXPECT_EQ(run.written[0].str(), "C:\\CODE\\TEST.003");
    EXPECT_EQ(run.Out("TEST.003").substr(0, 15), " go_7+. 003 of ");
  }
}

TEST(ExtractCodes, IncrementOnAOnePartCodeCountsWithTheMultiTemplate) {
  CodeRun run({SevenPlus(0, 1)});
  run.kit.WriteHostFile("CODE/EINS.7PL", "alt\r\n");
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(1, 1, "EINS.ZIP")));
  run.Extract("ALLE.001");
  EXPECT_EQ(run.CodeFiles(), (std::vector<std::string>{"EINS.001", "EINS.7PL"}));
}

// Row r (0-based) of the window's text area (screen columns 11..69).
std::string AreaRow(const Screen& s, int r) {
  std::string t = DumpText(s, 10, r, 68, r);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

TEST(ExtractCodes, WindowShowsTheBlock) {
  CodeRun run({SevenPlus()});
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(2, 3)));
  run.Extract("ALLE.001");
  const std::vector<Screen>& shown = run.kit.backend->frames;
  ASSERT_EQ(shown.size(), 3u);  // block start, its end, the end of the scan
  const Screen& s = shown[0];
  EXPECT_EQ(DumpText(s, 9, 7, 44, 7), "\u2554\u2550\u2550\u2550   code: C:\\MAIL\\ALLE\\ALLE.001 \u2550");
  // Lines are written at the bottom of the area (rows 9..15, 1-based),
  // which scrolls up.
  const std::vector<std::string> want = {"", "Header Kodierer:7PLUS", "Name:TEST", "Teil Nr.:2",
                                         "Teile Insgesammt:3", "Dateiname:C:\\CODE\\TEST.002", ""};
  for (int r = 8; r <= 14; ++r) EXPECT_EQ(AreaRow(s, r), want[static_cast<size_t>(r - 8)]) << r;
  EXPECT_EQ(s.At(10, 9).attr, ColorScheme().FragmentMessageColor);
  EXPECT_EQ(run.kit.ui.windows.Depth(), 0u);
}

TEST(ExtractCodes, WindowShowsTheFirstShowLinesLines) {
  CodeRun run({SevenPlus(0, 1, 3)});
  run.kit.WriteHostFile("CODE/TEST.002", "alt\r\n");
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(2, 3)));
  run.Extract("ALLE.001");
  const std::vector<Screen>& shown = run.kit.backend->frames;
  ASSERT_EQ(shown.size(), 3u);
  const Screen& s = shown[1];  // at the block's end
  const std::vector<std::string> want = {
      "Datei schon vorhanden... incrmentiere",
      "Dateiname:C:\\CODE\\TEST.001",
      " go_7+. 002 of 003 TEST.ZIP 0001234",
      "daten2a",
      "daten2b",
      "Code-Ende",
      "",
  };
  for (int r = 8; r <= 14; ++r) EXPECT_EQ(AreaRow(s, r), want[static_cast<size_t>(r - 8)]) << r;
  const ColorScheme c;
  EXPECT_EQ(s.At(10, 13).attr, c.FragmentMessageColor);  // "Code-Ende"
  EXPECT_EQ(s.At(10, 12).attr, c.TextColor);             // a shown line
}

TEST(ExtractCodes, MessageWithoutCodeWritesNothing) {
  CodeRun run({SevenPlus(), Uuencode()});
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail("nur Text\r\nbegin ohne Zahl\r\n"));
  run.Extract("ALLE.001");
  EXPECT_TRUE(run.written.empty());
  EXPECT_TRUE(run.CodeFiles().empty());
  EXPECT_EQ(run.kit.ui.windows.Depth(), 0u);
}

TEST(ExtractCodes, CodedNamesStayInsideTheCodePath) {
  struct Case {
    std::string name;
    std::string file;
  } cases[] = {
      {"../../EVIL.ZIP", "EVIL.ZIP.001"},
      {"C:\\AUTOEXEC.ZIP", "CAUTOEXEC.ZIP.001"},
      {"..\\..\\X.ZIP", "X.ZIP.001"},
      {"A\x07\x08" "B.ZIP", "AB.ZIP.001"},
      // A "%" of the name took the part number: A001B.ZIP.%3d.
      {"A%3dB.ZIP", "A_3dB.ZIP.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodeDefinition whole = SevenPlus();
    whole.NamePattern = " go_7+. %s of %s %s";  // the name with its extension
    CodeRun run({whole});
    run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(1, 2, c.name)));
    run.Extract("ALLE.001");
    EXPECT_EQ(run.CodeFiles(), std::vector<std::string>{c.file});
    EXPECT_FALSE(run.kit.HostExists("EVIL.ZIP.001"));
    EXPECT_FALSE(run.kit.HostExists("X.ZIP.001"));
  }
}

ProgramEnd ExtractExpectingEnd(CodeRun& run, const std::string& message) {
  try {
    run.Extract(message);
  } catch (const ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "no end";
  return {};
}

TEST(ExtractCodes, FatalEnds) {
  {
    SCOPED_TRACE("a name that reduces to nothing");
    CodeDefinition whole = SevenPlus();
    whole.NamePattern = " go_7+. %s of %s %s";
    CodeRun run({whole});
    run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(1, 2, "..")));
    const ProgramEnd end = ExtractExpectingEnd(run, "ALLE.001");
    EXPECT_EQ(end.kind, EndKind::kFatal);
    EXPECT_EQ(end.text, "kann Datei C:\\CODE\\.001 nicht anlegen!");
    EXPECT_TRUE(run.CodeFiles().empty());
  }
  {
    SCOPED_TRACE("no code directory");
    CodeRun run({SevenPlus()});
    std::filesystem::remove_all(run.kit.dir.path() + "/CODE");
    run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(1, 2)));
    const ProgramEnd end = ExtractExpectingEnd(run, "ALLE.001");
    EXPECT_EQ(end.kind, EndKind::kFatal);
    EXPECT_EQ(end.text, "kann Datei C:\\CODE\\TEST.001 nicht anlegen!");
  }
  {
    // Fault guarded: the counter loop never ended on a template without a
    // place for the counter.
    SCOPED_TRACE("Increment 1, the taken name and a template without a counter");
    CodeDefinition uu = Uuencode();
    uu.Increment = 1;
    uu.MultiTemplate = "%s.UUE";
    CodeRun run({uu});
    run.kit.WriteHostFile("CODE/prog.UUE", "alt\r\n");
    run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", CrLf({"begin 644 prog.zip", "M1", "end"}));
    const ProgramEnd end = ExtractExpectingEnd(run, "ALLE.001");
    EXPECT_EQ(end.kind, EndKind::kFatal);
    EXPECT_EQ(end.text, "kann Datei C:\\CODE\\prog.UUE nicht anlegen!");
    EXPECT_EQ(run.Out("prog.UUE"), "alt\r\n");
  }
  {
    SCOPED_TRACE("no message file");
    CodeRun run({SevenPlus()});
    const ProgramEnd end = ExtractExpectingEnd(run, "ALLE.009");
    EXPECT_EQ(end.kind, EndKind::kFatal);
    EXPECT_EQ(end.text, "Quelldatei C:\\MAIL\\ALLE\\ALLE.009 nicht gefunden ");
  }
}

TEST(ExtractCodes, EmptyPathDoesNothing) {
  CodeRun run({SevenPlus()});
  CodeExtractor x(run.kit.ui, run.kit.fs, run.codes, run.scanner);
  x.ExtractCodes(PString());
  EXPECT_TRUE(run.kit.backend->frames.empty());
}

IndexRecord Record(const std::string& file, uint8_t mark) {
  IndexRecord r;
  r.file_name = file;
  r.mark = mark;
  return r;
}

TEST(ExtractCodesFromList, ThreePartsInThreeMarkedMessages) {
  CodeRun run({SevenPlus()});
  IndexTable t;
  // The parts lie in the marked messages 2, 3 and 5 of five.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ALLE.001", Mail("nichts")}, {"ALLE.002", Mail(Part(1, 3))}, {"ALLE.003", Mail(Part(2, 3))},
      {"ALLE.004", Mail(Part(9, 9))}, {"ALLE.005", Mail(Part(3, 3))}};
  const uint8_t marks[] = {0, 1, 1, 0, 1};
  for (size_t i = 0; i < files.size(); ++i) {
    run.kit.WriteHostFile("MAIL/ALLE/" + files[i].first, files[i].second);
    t.records.push_back(Record(files[i].first, marks[i]));
  }
  t.count = 5;
  t.marked_count = 3;
  int cursor = 3, top = 1, redraws = 0;
  CodeListAccess list{&t, "C:\\MAIL\\ALLE", &cursor, &top, [&] {
                        ++redraws;
                        EXPECT_EQ(cursor, 0);
                        EXPECT_EQ(top, 0);
                      }};
  CodeExtractor x(run.kit.ui, run.kit.fs, run.codes, run.scanner);
  x.ExtractCodesFromList(list);
  EXPECT_EQ(run.CodeFiles(), (std::vector<std::string>{"TEST.001", "TEST.002", "TEST.003"}));
  EXPECT_EQ(run.Out("TEST.003"),
            CrLf({" go_7+. 003 of 003 TEST.ZIP 0001234 ", "daten3a", "daten3b", " stop_7+. (TEST.P03)"}));
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(cursor, 4);
}

TEST(ExtractCodesFromList, NoMarkTakesTheCursorMessage) {
  CodeRun run({SevenPlus()});
  IndexTable t;
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.001", Mail(Part(1, 3)));
  run.kit.WriteHostFile("MAIL/ALLE/ALLE.002", Mail(Part(2, 3)));
  t.records.push_back(Record("ALLE.001", 0));
  t.records.push_back(Record("ALLE.002", 0));
  t.count = 2;
  int cursor = 1, top = 0, redraws = 0;
  CodeListAccess list{&t, "C:\\MAIL\\ALLE", &cursor, &top, [&] { ++redraws; }};
  CodeExtractor x(run.kit.ui, run.kit.fs, run.codes, run.scanner);
  x.ExtractCodesFromList(list);
  EXPECT_EQ(run.CodeFiles(), std::vector<std::string>{"TEST.002"});
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(redraws, 0);
}

}  // namespace
}  // namespace velk
