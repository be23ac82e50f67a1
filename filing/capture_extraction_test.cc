#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "filing/filing.h"
#include "tests/testing.h"
#include "text/strings.h"

namespace velk {
namespace {

using testing::CrLf;
using testing::FatalText;
using testing::FiledFiles;
using testing::FilingWorld;
using testing::RunTimeErrorOf;

const std::vector<std::string> kMail1 = {
    "QQ2XYZ > ALLE 12.03.94 18:22 3 Zeilen",
    "Titel: Treffen am Sonntag",
    "Hallo zusammen,",
    "wir treffen uns am Sonntag.",
};
const std::vector<std::string> kMail2 = {
    "From: QQ3DEF", "To: TECHNIK@QQ0BOX", "Subject: Antenne fuer 70cm", "Date: 940512 1830", "",
    "Die Antenne ist fertig.",
};
const std::vector<std::string> kMail3 = {
    "From: QQ4GHI", "To: ALLE@QQ0BOX", "Subject: Flohmarkt", "Date: 940601 0900", "",
    "Am Samstag ist Flohmarkt.",
};

// Two layouts: a prompt before and after the first mail, then two mails of
// the second layout without a prompt between them and none after them.
std::vector<std::string> TwoLayoutCapture() {
  std::vector<std::string> c = {"*** connected to QQ0BOX", "QQ1ABC de QQ0BOX> r 1-3"};
  c.insert(c.end(), kMail1.begin(), kMail1.end());
  c.push_back("QQ1ABC de QQ0BOX>");
  c.insert(c.end(), kMail2.begin(), kMail2.end());
  c.insert(c.end(), kMail3.begin(), kMail3.end());
  return c;
}

int32_t Characters(const std::vector<std::string>& lines) {
  int32_t n = 0;
  for (const auto& l : lines) n += static_cast<int32_t>(l.size());
  return n;
}

std::vector<std::string> With(std::vector<std::string> lines, const std::string& more) {
  lines.push_back(more);
  return lines;
}

uint32_t DosTimeOf(const FilingWorld& w, const std::string& rel) {
  struct stat st {};
  stat(w.dir.At(rel).c_str(), &st);
  return PackDosTime(st.st_mtime);
}

IndexRecord Record(const char* call, const char* subject, const char* date, const char* name,
                   const std::string& text, uint32_t time) {
  IndexRecord r;
  r.call = call;
  r.subject = subject;
  r.date = date;
  r.file_name = name;
  r.size = static_cast<int32_t>(text.size());
  r.file_time = time;
  r.mark = 1;
  return r;
}

TEST(ExtractCapture, MailsOfTwoLayoutsGoIntoTheirBoards) {
  FilingWorld w;
  w.Capture("S1.TXT", TwoLayoutCapture());
  w.store.LoadBoardList();
  const int32_t got = w.filing.ExtractCapture("C:\\CAPTURES\\S1.TXT");
  // The last mail has no prompt after it: it gets one more, empty line.
  const std::string m1 = CrLf(kMail1), m2 = CrLf(kMail2), m3 = CrLf(With(kMail3, ""));
  EXPECT_EQ(got, Characters(kMail1) + Characters(kMail2) + Characters(kMail3));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"), m1);
  EXPECT_EQ(w.dir.Read("MAIL/TECHNIK/TECHNIK.001"), m2);
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.002"), m3);
  EXPECT_EQ(w.dir.List("MAIL/ALLE"), (std::vector<std::string>{"ALLE.001", "ALLE.002"}));

  const std::vector<IndexRecord> alle = {
      Record("QQ2XYZ", "Treffen am Sonntag", "12.03.94", "ALLE.001", m1,
             DosTimeOf(w, "MAIL/ALLE/ALLE.001")),
      Record("QQ4GHI", "Flohmarkt", "01.06.94", "ALLE.002", m3, DosTimeOf(w, "MAIL/ALLE/ALLE.002")),
  };
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir"), EncodeIndexFile(alle));
  const std::vector<IndexRecord> technik = {
      Record("QQ3DEF", "Antenne fuer 70cm", "12.05.94", "TECHNIK.001", m2,
             DosTimeOf(w, "MAIL/TECHNIK/TECHNIK.001")),
  };
  EXPECT_EQ(w.dir.Read("INDEX/TECHNIK.Dir"), EncodeIndexFile(technik));

  // Both boards are new and marked; the caller saves the list.
  w.store.SortBoardList();
  w.store.SaveBoardList();
  EXPECT_EQ(w.dir.Read("INDEX/VELK.RUB"),
            std::string("\x04" "ALLE\0\0\0\0\x01" "\x07" "TECHNIK\0\x01", 20));
  EXPECT_TRUE(w.dir.Exists("CAPTURES/S1.TXT"));  // DELETE-X is off
}

TEST(ExtractCapture, ASecondRunFilesTheSameMailsUnderTheNextNumbers) {
  FilingWorld w;
  w.Capture("S1.TXT", TwoLayoutCapture());
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\S1.TXT");
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\S1.TXT");
  EXPECT_EQ(w.dir.List("MAIL/ALLE"),
            (std::vector<std::string>{"ALLE.001", "ALLE.002", "ALLE.003", "ALLE.004"}));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.003"), CrLf(kMail1));
  EXPECT_EQ(w.dir.Read("MAIL/TECHNIK/TECHNIK.002"), CrLf(kMail2));
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir").size(), 4 * kIndexRecordSize);
  EXPECT_EQ(w.dir.Read("INDEX/TECHNIK.Dir").size(), 2 * kIndexRecordSize);
}

TEST(ExtractCapture, ModeOnePromptFreesAHeaderOnItsLine) {
  FilingWorld w;
  w.Capture("P.TXT", {"QQ0PBX> Msg #5 in SAT von QQ4GHI am 05-Mar", "Betreff: Bahndaten",
                      "AO-10 steht gut.", "QQ0PBX>", "Msg #6 in SAT von QQ5JKL am 17-May",
                      "Betreff: Nachtrag", "QQ0PBX> b"});
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\P.TXT");
  EXPECT_EQ(w.dir.Read("MAIL/SAT/SAT.001"),
            CrLf({"Msg #5 in SAT von QQ4GHI am 05-Mar", "Betreff: Bahndaten", "AO-10 steht gut."}));
  EXPECT_EQ(w.dir.Read("MAIL/SAT/SAT.002"), CrLf({"Msg #6 in SAT von QQ5JKL am 17-May", "Betreff: Nachtrag"}));
  w.store.LoadBoardList();
  w.store.list().current = w.store.FindBoard("SAT");
  w.store.LoadIndex("C:\\INDEX\\SAT.Dir");
  ASSERT_EQ(w.store.index().count, 2);
  EXPECT_EQ(w.store.index().records[0].date, "05.03.??");
  EXPECT_EQ(w.store.index().records[0].call, "QQ4GHI");
  EXPECT_EQ(w.store.index().records[1].date, "17.05.??");
}

TEST(ExtractCapture, PromptsOfAHeaderEndOnlyItsMails) {
  FilingWorld w;
  // QQ0GATE> is a prompt of the MAILGATE layout only.
  w.Capture("G.TXT", With(With(kMail2, "QQ0GATE>"), "nach dem Prompt"));
  w.Capture("N.TXT", With(With(kMail1, "QQ0GATE>"), "kein Prompt hier"));
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\G.TXT");
  w.filing.ExtractCapture("C:\\CAPTURES\\N.TXT");
  EXPECT_EQ(w.dir.Read("MAIL/TECHNIK/TECHNIK.001"), CrLf(kMail2));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"),
            CrLf(With(With(With(kMail1, "QQ0GATE>"), "kein Prompt hier"), "")));
}

// A header's own prompt of mode 1: it ends that BBS's mail and frees the
// next header printed on the prompt's line; before any of its mails it is
// not in force.
TEST(ExtractCapture, ModeOnePromptOfAHeaderFreesTheNextHeader) {
  FilingWorld w;
  w.definitions.HeaderTable[1].Prompts = {{1, "QQ0GATE> %[^~]"}};
  // Whole as a header only once the prompt's rest stands on its line.
  std::vector<std::string> c = {"QQ0GATE> From: QQ1ZZZ", "To: SAT@QQ0GATE", "Subject: x",
                                "Date: 940101"};
  c.insert(c.end(), kMail2.begin(), kMail2.end());
  c.push_back("QQ0GATE> From: QQ4GHI");
  c.insert(c.end(), kMail3.begin() + 1, kMail3.end());
  w.Capture("G.TXT", c);
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\G.TXT");
  EXPECT_EQ(w.dir.Read("MAIL/TECHNIK/TECHNIK.001"), CrLf(kMail2));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"), CrLf(With(kMail3, "")));
  EXPECT_EQ(w.dir.List("MAIL"), (std::vector<std::string>{"ALLE", "TECHNIK"}));
}

TEST(ExtractCapture, HeaderRecognisedOnItsFirstLineFromLinesFurtherDown) {
  FilingWorld w;
  HeaderDefinition late = testing::MailgateHeader();
  late.Name = "LATE";
  // Identified by its fourth line, yet the mail begins at its first.
  late.IdLine = 3;
  late.IdPattern = "Date: %s";
  late.MatchLines = {{0, "From: %s"}};
  w.definitions.HeaderTable = {late};
  w.Capture("L.TXT", [] {
    std::vector<std::string> c = {"Vorspann"};
    c.insert(c.end(), kMail2.begin(), kMail2.end());
    return c;
  }());
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\L.TXT");
  EXPECT_EQ(w.dir.Read("MAIL/TECHNIK/TECHNIK.001"), CrLf(With(kMail2, "")));
}

TEST(ExtractCapture, LinesOver255CharactersComeBackAsTwoLines) {
  FilingWorld w;
  const std::string long_line(300, 'x');
  w.Capture("LONG.TXT", {kMail1[0], kMail1[1], long_line, "QQ1ABC de QQ0BOX>"});
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\LONG.TXT");
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"),
            CrLf({kMail1[0], kMail1[1], std::string(255, 'x'), std::string(45, 'x')}));
}

// A capture saved on Linux (LF), by a terminal that ends its lines with CR
// alone, or with the line ends mixed, files the same mails, byte for byte,
// as its CR LF copy.
TEST(ExtractCapture, EveryLineEndFormFilesTheSameMails) {
  std::vector<std::string> c = TwoLayoutCapture();
  c.insert(c.end(), {"QQ0PBX> Msg #5 in SAT von QQ4GHI am 05-Mar", "Betreff: Bahndaten", "",
                     std::string(300, 'x'), std::string(255, 'y'), "", "", "Ende  ", "QQ0PBX>"});
  const std::string crlf = CrLf(c);
  std::map<std::string, std::string> expected;
  int32_t expected_characters = 0;
  for (const testing::LineEndForm& form : testing::LineEndForms(crlf)) {
    SCOPED_TRACE(form.name);
    FilingWorld w;
    w.dir.File("CAPTURES/S1.TXT", form.bytes);
    w.store.LoadBoardList();
    const int32_t characters = w.filing.ExtractCapture("C:\\CAPTURES\\S1.TXT");
    const std::map<std::string, std::string> filed = FiledFiles(w);
    if (form.bytes == crlf) {
      expected = filed;
      expected_characters = characters;
      ASSERT_EQ(filed.size(), 7u);  // four message files, three indexes
      EXPECT_EQ(filed.at("MAIL/SAT/SAT.001"),
                CrLf({"Msg #5 in SAT von QQ4GHI am 05-Mar", "Betreff: Bahndaten", "",
                      std::string(255, 'x'), std::string(45, 'x'), std::string(255, 'y'), "", "",
                      "Ende  "}));
      continue;
    }
    EXPECT_EQ(characters, expected_characters);
    EXPECT_EQ(filed, expected);
  }
}

TEST(ExtractCapture, EmptyCaptureFilesNothingAndIsDeletedWithDeleteX) {
  FilingWorld w;
  w.settings.DeleteX = true;
  w.dir.File("CAPTURES/EMPTY.TXT", "");
  w.store.LoadBoardList();
  EXPECT_EQ(w.filing.ExtractCapture("C:\\CAPTURES\\EMPTY.TXT"), 0);
  EXPECT_FALSE(w.dir.Exists("CAPTURES/EMPTY.TXT"));
  EXPECT_EQ(w.dir.List("MAIL"), std::vector<std::string>{});
  EXPECT_EQ(w.filing.ExtractCapture(""), 0);
  EXPECT_EQ(w.ui.windows.Depth(), 0u);
}

TEST(ExtractCapture, MissingCaptureIsFatal) {
  FilingWorld w;
  w.store.LoadBoardList();
  EXPECT_EQ(FatalText([&] { w.filing.ExtractCapture("C:\\CAPTURES\\NONE.TXT"); }),
            "Quelldatei C:\\CAPTURES\\NONE.TXT nicht gefunden ");
}

TEST(ExtractCapture, TheCaptureStaysWhenFilingFails) {
  FilingWorld w;
  w.settings.DeleteX = true;
  w.Capture("S1.TXT", TwoLayoutCapture());
  std::filesystem::remove_all(w.dir.At("INDEX"));  // no index can be written
  w.store.LoadBoardList();
  EXPECT_EQ(RunTimeErrorOf([&] { w.filing.ExtractCapture("C:\\CAPTURES\\S1.TXT"); }),
            dos::kPathNotFound);
  EXPECT_TRUE(w.dir.Exists("CAPTURES/S1.TXT"));
}

TEST(ExtractCapture, AllGoodTheCaptureIsDeletedAfterTheLastRecord) {
  FilingWorld w;
  w.settings.DeleteX = true;
  w.Capture("S1.TXT", TwoLayoutCapture());
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\S1.TXT");
  EXPECT_FALSE(w.dir.Exists("CAPTURES/S1.TXT"));
  EXPECT_EQ(w.dir.Read("INDEX/ALLE.Dir").size(), 2 * kIndexRecordSize);
}

TEST(ExtractCapture, HostileBoardNameStaysInsideGenPath) {
  FilingWorld w;
  w.Capture("H.TXT", {"QQ2XYZ > ../../INDEX/VELK.RUB 12.03.94 18:22 3 Zeilen", "Titel: x"});
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\H.TXT");
  EXPECT_EQ(w.dir.List("MAIL"), std::vector<std::string>{"______IN"});
  EXPECT_EQ(w.dir.List("INDEX"), (std::vector<std::string>{"______IN.Dir", "______IN.Lck"}));
  EXPECT_EQ(w.dir.List(""), (std::vector<std::string>{"CAPTURES", "INDEX", "MAIL"}));
}

// The window as it stands when the run ends on a header without a board:
// the notices and the shown lines of the mail before.
TEST(ExtractCapture, TheWindowShowsHeadersAndFirstLines) {
  FilingWorld w;
  w.filing.SetExtractionCall("QQ1ABC");
  std::vector<std::string> c = kMail2;  // ShowLines 3: four lines shown
  for (const char* l : {"From: QQ9ZZZ", "To: @QQ0BOX", "Subject: x", "Date: 940101"}) {
    c.push_back(l);  // a mail without a board: the run ends there
  }
  w.Capture("W.TXT", c);
  w.store.LoadBoardList();
  EXPECT_EQ(FatalText([&] { w.filing.ExtractCapture("C:\\CAPTURES\\W.TXT"); }),
            "Fehler beim Erstennen von Rubrik-Directory C:\\MAIL\\");
  const Screen& s = w.ui.screen;
  // Frame from (9,7) to (69,15), 0-based; title and call on its rows.
  EXPECT_EQ(DumpText(s, 13, 7, 48, 7), "   extrakiere: C:\\CAPTURES\\W.TXT \u2550\u2550\u2550");
  EXPECT_EQ(DumpText(s, 13, 15, 27, 15), " CALL: QQ1ABC \u2550");
  auto row = [&](int r) { return TrimRight(DumpText(s, 10, r, 68, r)).str(); };
  EXPECT_EQ(row(8), "To: TECHNIK@QQ0BOX");
  EXPECT_EQ(row(9), "Subject: Antenne fuer 70cm");
  EXPECT_EQ(row(10), "Date: 940512 1830");  // the fourth line shown, the last
  EXPECT_EQ(row(11), "");
  EXPECT_EQ(row(12), "Header BBS-System:MAILGATE");
  EXPECT_EQ(row(13), "Nachrichtenname: x");
  EXPECT_EQ(row(14), "");
  EXPECT_EQ(s.At(10, 12).attr, w.colors.FragmentMessageColor);
  EXPECT_EQ(s.At(10, 8).attr, w.colors.TextColor);
  EXPECT_EQ(w.ui.windows.Depth(), 1u);
}

// The window while a long capture is filed: it reaches the terminal as it
// changes, at most every 50 ms of the clock, and once more as it closes.
TEST(ExtractCapture, TheWindowReachesTheTerminalWhileItWorks) {
  FilingWorld w;
  w.filing.SetExtractionCall("QQ1ABC");
  int64_t now = 0;
  w.console.SetClock([&now] { return now += 10; });  // 10 ms a reading
  std::vector<std::string> c = kMail1;
  for (int i = 0; i < 500; ++i) c.push_back("Zeile " + std::to_string(i));
  c.insert(c.end(), kMail2.begin(), kMail2.end());
  for (int i = 0; i < 500; ++i) c.push_back("Zeile " + std::to_string(i));
  w.Capture("LANG.TXT", c);
  w.store.LoadBoardList();
  w.filing.ExtractCapture("C:\\CAPTURES\\LANG.TXT");

  const std::vector<std::string>& frames = w.backend->screens;
  // About every fifth spinner drawing (every 50 lines) gives a frame: far
  // fewer frames than lines, but not only the last.
  ASSERT_GE(frames.size(), 10u);
  EXPECT_LE(frames.size(), c.size() / 50 + 2);
  auto row = [](const std::string& screen, int r) {
    size_t at = 0;
    for (int i = 0; i < r; ++i) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    // (the spinner turns in the title's second blank)
    EXPECT_NE(row(frames[i], 7).find(" extrakiere: C:\\CAPTURES\\LANG.TXT "), std::string::npos);
    EXPECT_NE(row(frames[i], 15).find(" CALL: QQ1ABC "), std::string::npos);
  }
  // The first mail's notice from the first frame on, the second mail's
  // from a frame in the middle, long before the window closes.
  auto shows = [&](size_t i, const char* text) { return frames[i].find(text) != std::string::npos; };
  EXPECT_TRUE(shows(0, "Header BBS-System:NORDBOX"));
  size_t second = 0;
  while (second < frames.size() && !shows(second, "Header BBS-System:MAILGATE")) ++second;
  EXPECT_GT(second, 2u);
  EXPECT_LT(second + 5, frames.size());
  EXPECT_TRUE(shows(frames.size() - 1, "Header BBS-System:MAILGATE"));
  EXPECT_EQ(w.ui.windows.Depth(), 0u);
}

}  // namespace
}  // namespace velk
