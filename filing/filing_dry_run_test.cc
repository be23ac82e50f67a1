// Tests of the dry run of filing and of what the cutter tells an observer:
// a dry run leaves every file and directory as it was, and tells exactly
// what the real run afterwards tells and does, mail for mail (boards with
// and without room, prompts of both kinds, a header's own prompt).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "filing/extraction_observer.h"
#include "filing/filing.h"
#include "tests/testing.h"

namespace velk {
namespace {

using testing::FilingWorld;

// Every call, as one line.
class Recorder : public ExtractionObserver {
 public:
  void CaptureBegins(const PString& file, const PString& call) override {
    Add("begin " + file.str() + " " + call.str());
  }
  void CaptureEnds(int64_t lines, const std::string& rest) override { Add("end " + std::to_string(lines) + " " + rest); }
  void PromptFits(int64_t line, int header, size_t prompt, bool ends) override {
    Add(std::to_string(line) + " prompt " + std::to_string(header) + "/" + std::to_string(prompt) + (ends ? " ends" : ""));
  }
  void PromptMissed(int64_t line, int header, size_t prompt, const PString& text) override {
    misses.push_back(std::to_string(line) + " " + std::to_string(header) + "/" + std::to_string(prompt) + " " + text.str());
  }
  void HeaderMissed(int64_t line, size_t k, int m, const PString& text) override {
    misses.push_back(std::to_string(line) + " header " + std::to_string(k) + "/" + std::to_string(m) + " " + text.str());
  }
  void MailBegins(int64_t line, size_t k, const PString& board, const PString& title, const PString& path,
                  BoardLimit limit) override {
    Add(std::to_string(line) + " mail " + std::to_string(k) + " " + board.str() + " \"" + title.str() + "\" " +
        path.str() + (limit != BoardLimit::kNone ? " full" : ""));
  }
  void MailLine(const PString& text) override { Add("  " + text.str()); }
  void MailEnds(int64_t line, MailEnd how, const PString& filed) override {
    Add(std::to_string(line) + " ends " + std::to_string(static_cast<int>(how)) + " " + filed.str());
  }
  void Add(std::string s) { events.push_back(std::move(s)); }

  std::vector<std::string> events;
  std::vector<std::string> misses;
};

// Every file and directory below root with its size and modification time.
std::vector<std::string> Snapshot(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    out.push_back(std::filesystem::relative(e.path(), root).string() + " " + std::to_string(st.st_size) + " " +
                  std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
  }
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<std::string> kSession = {
    "*** connected to QQ0BOX",
    "QQ1ABC de QQ0BOX> r 1-3",
    "QQ2XYZ > ALLE 12.03.94 18:22 3 Zeilen",
    "Titel: Treffen",
    "Hallo zusammen,",
    "QQ1ABC de QQ0BOX>",
    "QQ2XYZ > TECHNIK 12.03.94 18:30 2 Zeilen",
    "Titel: Antenne",
    "Die Antenne ist fertig.",
    "QQ2XYZ > ALLE 13.03.94 10:00 1 Zeilen",
    "Titel: Nachtrag",
    "QQ1ABC de QQ0BOX> b",
    "From: QQ4GHI",
    "To: SAT@QQ0GATE",
    "Subject: Bahndaten",
    "Date: 940512",
    "AO-10 steht gut.",
    "QQ0GATE>",
    "QQ0PBX> Msg #5 in ALLE von QQ4GHI am 05-Mar",
    "Betreff: Nochmal",
};

TEST(FilingDryRun, WritesNothingAndTellsWhatTheRunDoes) {
  FilingWorld w;
  w.settings.DeleteX = true;
  // ALLE has a message, and 198 more boards leave room for one new board:
  // TECHNIK gets it, SAT's mail goes aside.
  w.dir.File("MAIL/ALLE/ALLE.001", "alt\r\n");
  for (int i = 0; i < 198; ++i) w.dir.Dir("MAIL/B" + std::to_string(1000 + i));
  w.Capture("S1.TXT", kSession);

  const std::vector<std::string> before = Snapshot(w.dir.path());
  Recorder dry;
  w.filing.SetObserver(&dry);
  w.filing.SetDryRun(true);
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\S1.TXT"));
  EXPECT_EQ(Snapshot(w.dir.path()), before) << "nothing made, written, removed or touched";
  EXPECT_EQ(w.filing.tally().made, 4);
  EXPECT_EQ(w.filing.tally().set_aside, 1);

  EXPECT_EQ(dry.events, (std::vector<std::string>{
                            "begin C:\\CAPTURES\\S1.TXT QQ1ABC",
                            "2 prompt -1/0",
                            "3 mail 0 ALLE \"Treffen\" C:\\MAIL\\ALLE\\ALLE.002",
                            "  QQ2XYZ > ALLE 12.03.94 18:22 3 Zeilen",
                            "  Titel: Treffen",
                            "  Hallo zusammen,",
                            "6 prompt -1/0 ends",
                            "6 ends 0 C:\\MAIL\\ALLE\\ALLE.002",
                            "7 mail 0 TECHNIK \"Antenne\" C:\\MAIL\\TECHNIK\\TECHNIK.001",
                            "  QQ2XYZ > TECHNIK 12.03.94 18:30 2 Zeilen",
                            "  Titel: Antenne",
                            "  Die Antenne ist fertig.",
                            "10 ends 1 C:\\MAIL\\TECHNIK\\TECHNIK.001",
                            "10 mail 0 ALLE \"Nachtrag\" C:\\MAIL\\ALLE\\ALLE.003",
                            "  QQ2XYZ > ALLE 13.03.94 10:00 1 Zeilen",
                            "  Titel: Nachtrag",
                            "12 prompt -1/0 ends",
                            "12 ends 0 C:\\MAIL\\ALLE\\ALLE.003",
                            "13 mail 1 SAT \"Bahndaten\"  full",
                            "18 prompt 1/0 ends",
                            "19 prompt -1/1",
                            "19 prompt -1/2",
                            "19 mail 2 ALLE \"Nochmal\" C:\\MAIL\\ALLE\\ALLE.004",
                            "  Msg #5 in ALLE von QQ4GHI am 05-Mar",
                            "  Betreff: Nochmal",
                            "  ",
                            "22 ends 2 C:\\MAIL\\ALLE\\ALLE.004",
                            "end 20 C:\\CAPTURES\\S1.TXT.REST",
                        }));
  // Every definition that did not fit is told, with the line it looked at.
  EXPECT_NE(std::find(dry.misses.begin(), dry.misses.end(), "1 header 0/-1 *** connected to QQ0BOX"),
            dry.misses.end());

  // The real run: the same calls, and the files where the dry run said.
  Recorder real;
  w.filing.SetObserver(&real);
  w.filing.SetDryRun(false);
  EXPECT_TRUE(w.filing.FileCaptures("C:\\CAPTURES\\S1.TXT"));
  EXPECT_EQ(real.events, dry.events);
  EXPECT_EQ(real.misses, dry.misses);
  for (const char* f : {"MAIL/ALLE/ALLE.002", "MAIL/ALLE/ALLE.003", "MAIL/ALLE/ALLE.004",
                        "MAIL/TECHNIK/TECHNIK.001", "CAPTURES/S1.TXT.REST"}) {
    EXPECT_TRUE(w.dir.Exists(f)) << f;
  }
  EXPECT_FALSE(w.dir.Exists("CAPTURES/S1.TXT")) << "the real run deletes";
}

// A dry run on an installation whose GENPATH is not there yet: every board
// is new and numbered from 001, one name after the other.
TEST(FilingDryRun, AGenPathNotThereYet) {
  FilingWorld w;
  w.settings.GenPath = "C:\\NEU\\MAIL\\";
  w.Capture("S1.TXT", {kSession.begin() + 2, kSession.begin() + 12});
  Recorder dry;
  w.filing.SetObserver(&dry);
  w.filing.SetDryRun(true);
  w.filing.FileCaptures("C:\\CAPTURES\\S1.TXT");
  std::vector<std::string> filed;
  for (const std::string& e : dry.events) {
    if (e.find(" ends ") != std::string::npos) filed.push_back(e.substr(e.rfind(' ') + 1));
  }
  EXPECT_EQ(filed, (std::vector<std::string>{"C:\\NEU\\MAIL\\ALLE\\ALLE.001", "C:\\NEU\\MAIL\\TECHNIK\\TECHNIK.001",
                                             "C:\\NEU\\MAIL\\ALLE\\ALLE.002"}));
  EXPECT_FALSE(w.dir.Exists("NEU"));
}

}  // namespace
}  // namespace velk
