#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "filing/filing.h"
#include "tests/testing.h"
#include "platform/wildcard_iterator.h"

namespace velk {
namespace {

using testing::CrLf;
using testing::FilingWorld;
using velk::testing::TempTree;

TEST(CallFromFileName, FirstCharactersOfTheName) {
  struct Row {
    const char* name;
    const char* call;
  } rows[] = {
      {"QQ1ABC.TXT", "QQ1ABC"}, {"QQ9ZDF5.CAP", "QQ9ZDF"}, {"Q6ABC.TXT", "Q6ABC"},
      {"QQ1234.TXT", "QQ1"},    {"AB.TXT", "ABTXT"},       {"QQ1ABCDEFG.TXT", "QQ1ABC"},
      {".TXT", "T"},            {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(CallFromFileName(r.name).str(), r.call);
  }
}

struct IteratorWorld {
  TempTree dir;
  FileSystem fs{Environment{{"VELK_DRIVE_C", dir.path()}}};
  WildcardIterator it{fs};
};

std::vector<std::string> Walk(WildcardIterator& it, const PString& pattern) {
  std::vector<std::string> got;
  while (it.NextMatch(pattern)) got.push_back(it.MatchPath().str() + "|" + it.MatchName().str());
  return got;
}

TEST(WildcardIterator, PlainFilesInListingOrder) {
  IteratorWorld w;
  for (const char* f : {"CAP/B.TXT", "CAP/a.txt", "CAP/C.TXT", "CAP/D.DOC", "CAP/.H.TXT"}) {
    w.dir.File(f, "x");
  }
  w.dir.Dir("CAP/SUB.TXT");
  EXPECT_EQ(Walk(w.it, "C:\\CAP\\*.TXT"),
            (std::vector<std::string>{"C:\\CAP\\B.TXT|B.TXT", "C:\\CAP\\C.TXT|C.TXT",
                                      "C:\\CAP\\a.txt|A.TXT"}));
  EXPECT_TRUE(w.it.pattern().empty());
  // The same pattern again starts a new search.
  EXPECT_EQ(Walk(w.it, "C:\\CAP\\*.TXT").size(), 3u);
  EXPECT_EQ(Walk(w.it, "\\CAP\\D.DOC"), std::vector<std::string>{"\\CAP\\D.DOC|D.DOC"});
  EXPECT_TRUE(Walk(w.it, "").empty());
  EXPECT_TRUE(Walk(w.it, "C:\\NOWHERE\\*.*").empty());
}

TEST(WildcardIterator, AnotherPatternAbandonsTheSearchUnderWay) {
  IteratorWorld w;
  w.dir.File("A1.TXT", "x");
  w.dir.File("A2.TXT", "x");
  w.dir.File("B1.TXT", "x");
  ASSERT_TRUE(w.it.NextMatch("A*.TXT"));
  EXPECT_EQ(w.it.MatchName(), "A1.TXT");
  ASSERT_TRUE(w.it.NextMatch("B*.TXT"));
  EXPECT_EQ(w.it.MatchName(), "B1.TXT");
  EXPECT_FALSE(w.it.NextMatch("B*.TXT"));
  ASSERT_TRUE(w.it.NextMatch("A*.TXT"));
  EXPECT_EQ(w.it.MatchName(), "A1.TXT");
  w.it.Reset();
  EXPECT_TRUE(w.it.pattern().empty());
}

const std::vector<std::string> kXcMail = {
    "From: QQ3DEF", "To: ALLE@QQ0BOX", "Subject: Gruss", "Date: 940512", "Text",
};

TEST(FileCaptures, EveryMatchingCaptureInOrderThenTheListIsSaved) {
  FilingWorld w;
  std::vector<std::string> c = kXcMail;
  c.push_back("QQ1ABC de QQ0BOX>");
  w.Capture("A.TXT", c);
  w.Capture("B.TXT", c);
  w.Capture("C.TXT", {"nur Gerede"});
  w.dir.Dir("MAIL/SAT");
  w.dir.File("INDEX/VELK.RUB", std::string("\x03" "SAT\0\0\0\0\0\x01", 10));
  w.settings.DeleteX = true;
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\*.TXT"));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"), CrLf(kXcMail));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.002"), CrLf(kXcMail));
  // C.TXT gave no mail: it may be the only copy of mails the definitions
  // do not know, so it stays.
  EXPECT_EQ(w.dir.List("CAPTURES"), std::vector<std::string>{"C.TXT"});
  EXPECT_EQ(w.filing.tally().inputs_read, 3);
  EXPECT_EQ(w.filing.tally().made, 2);
  EXPECT_EQ(w.filing.tally().deleted, 2);
  EXPECT_EQ(w.filing.tally().unused, std::vector<std::string>{"C:\\CAPTURES\\C.TXT"});
  EXPECT_EQ(w.dir.Read("INDEX/VELK.RUB"),
            std::string("\x04" "ALLE\0\0\0\0\x01" "\x03" "SAT\0\0\0\0\0\x01", 20));
  EXPECT_EQ(w.filing.ExtractionCall(), "QQ1ABC");
  EXPECT_EQ(w.scanner.CallMacro, "QQ1ABC");
}

TEST(FileCaptures, NothingToFileStillSavesTheList) {
  FilingWorld w;
  w.dir.Dir("MAIL/SAT");
  EXPECT_FALSE(w.filing.FileCaptures("C:\\CAPTURES\\*.TXT"));
  BoardList expected;
  expected.entries = {{"SAT", 0}};
  EXPECT_EQ(w.dir.Read("INDEX/VELK.RUB"), EncodeBoardFile(expected));
  w.Capture("E.TXT", {"", ""});  // a mail of empty lines counts as nothing
  w.Capture("F.TXT", {"kein Header"});
  EXPECT_FALSE(w.filing.FileCaptures("C:\\CAPTURES\\*.TXT"));
}

TEST(FileCapturesWithCall, TheCallComesFromTheFileName) {
  FilingWorld w;
  // A prompt of the user's own call: it ends the mail only with the right
  // call in force.
  w.definitions.PromptTable = {{0, "%M de %[^>]>"}};
  std::vector<std::string> c = kXcMail;
  c.push_back("QQ7XYZ de QQ0BOX>");
  c.push_back("danach");
  w.Capture("QQ7XYZ.TXT", c);
  EXPECT_TRUE(w.filing.FileCapturesWithCall("C:\\CAPTURES\\QQ7*.TXT"));
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.001"), CrLf(kXcMail));
  EXPECT_EQ(w.filing.ExtractionCall(), "QQ7XYZ");
  EXPECT_EQ(w.scanner.CallMacro, "QQ7XYZ");

  // Under the user's own call the prompt is not recognised.
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\QQ7*.TXT"));
  std::vector<std::string> whole = c;
  whole.push_back("");
  EXPECT_EQ(w.dir.Read("MAIL/ALLE/ALLE.002"), CrLf(whole));
  EXPECT_EQ(w.filing.ExtractionCall(), "QQ1ABC");
}

}  // namespace
}  // namespace velk
