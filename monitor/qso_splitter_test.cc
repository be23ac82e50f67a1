// Tests of the QSO splitter core on frame records, without files or a
// screen: paths as text, SABME connections, and the ends of live QSOs.
// (Whole QSO files of ordinary captures: monitor_split_test.cc.)
#include "monitor/qso_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/monitor_frames.h"

namespace velk {
namespace {

using testing::kMarker;
using testing::MakeFrame;
using testing::MemorySink;
using testing::Trailer;

constexpr FrameType kI = FrameType::kI;

struct QsoSplitterTest : ::testing::Test {
  void Make(bool live, int64_t idle_ms = 0) {
    SplitRules rules;
    rules.live = live;
    rules.idle_ms = idle_ms;
    splitter = std::make_unique<QsoSplitter>(sink, rules);
  }
  void Take(const MonitorFrame& f, int64_t now_ms = 0) { splitter->Take(f, now_ms); }
  MemorySink sink;
  std::unique_ptr<QsoSplitter> splitter;
};

TEST_F(QsoSplitterTest, AFrameWithAPathIsTextOfTheCurrentFrame) {
  Make(false);
  Take(MakeFrame("A", "B", kI, 0, {"one"}));
  Take(MakeFrame("C", "D", kI, 1, {"digi text"}, {{"E", true}}));
  splitter->Text("more");
  Take(MakeFrame("A", "B", FrameType::kRR));
  Take(MakeFrame("C", "D", kI, 2, {"dropped"}, {{"E", true}}));  // after RR: no open frame
  splitter->Finish();
  EXPECT_EQ(sink.begun, std::vector<std::string>{"A>B"});
  EXPECT_EQ(sink.files[1], "one\r\nfm C to D via E* ctl I01^ pid F0\r\ndigi text\r\nmore" + kMarker +
                               kMarker + Trailer(2));
  EXPECT_EQ(splitter->counts().frames, 4);
  EXPECT_EQ(splitter->counts().info_frames, 1);
}

TEST_F(QsoSplitterTest, FramesOfSabmeConnectionsAreCountedNotSplit) {
  Make(false);
  MonitorFrame ext = MakeFrame("A", "B", kI, 0, {"modulo 128"});
  ext.modulo128 = true;
  Take(MakeFrame("C", "D", kI, 0, {"kept"}));
  Take(ext);
  splitter->Text("after the extended frame: dropped");
  Take(ext);
  splitter->Finish();
  EXPECT_EQ(sink.begun, std::vector<std::string>{"C>D"});
  EXPECT_EQ(sink.files[1], "kept" + kMarker + kMarker + Trailer(2));
  EXPECT_EQ(splitter->counts().modulo128, 2);
}

TEST_F(QsoSplitterTest, LiveQsosEndWithTheirConnection) {
  struct Case {
    std::vector<MonitorFrame> ending;
    bool ends;
    const char* note;
  };
  const std::vector<Case> cases = {
      {{MakeFrame("A", "B", FrameType::kDISC), MakeFrame("B", "A", FrameType::kUA)}, true,
       "DISC answered by UA"},
      {{MakeFrame("B", "A", FrameType::kDISC), MakeFrame("A", "B", FrameType::kUA)}, true,
       "the other side disconnects"},
      {{MakeFrame("B", "A", FrameType::kDM)}, true, "DM"},
      {{MakeFrame("A", "B", FrameType::kDISC)}, false, "DISC not answered"},
      {{MakeFrame("A", "B", FrameType::kDISC), MakeFrame("A", "B", FrameType::kUA)}, false,
       "a UA of the same side answers no DISC"},
      {{MakeFrame("B", "A", FrameType::kUA)}, false, "UA alone"},
      {{MakeFrame("A", "C", FrameType::kDM)}, false, "another pair"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    sink = MemorySink();
    Make(true);
    Take(MakeFrame("A", "B", kI, 0, {"x"}));
    Take(MakeFrame("B", "A", kI, 0, {"y"}));
    for (const MonitorFrame& f : c.ending) Take(f);
    EXPECT_EQ(sink.ended, c.ends ? (std::vector<int>{1, 2}) : std::vector<int>());
    // The next connection of the pair gets QSOs of its own.
    Take(MakeFrame("A", "B", kI, 1, {"z"}));
    splitter->Finish();
    EXPECT_EQ(sink.begun.size(), c.ends ? 3u : 2u);
    EXPECT_EQ(sink.files[1], c.ends ? "x" + kMarker + kMarker + Trailer(2) : "xz" + kMarker + Trailer(1));
    EXPECT_EQ(splitter->counts().ended_live, c.ends ? 2 : 0);
  }
}

TEST_F(QsoSplitterTest, AFileRunKeepsQsosOverConnectionEnds) {
  Make(false);
  Take(MakeFrame("A", "B", kI, 0, {"x"}));
  Take(MakeFrame("B", "A", FrameType::kDM));
  Take(MakeFrame("A", "B", kI, 1, {"y"}));
  EXPECT_TRUE(sink.ended.empty());
  splitter->Finish();
  EXPECT_EQ(sink.ended, (std::vector<int>{1}));
  EXPECT_EQ(sink.files[1], "xy" + kMarker + Trailer(1));
}

TEST_F(QsoSplitterTest, IdlePairsAreFinishedAndTheirOpenFrameWritten) {
  Make(true, 600000);
  Take(MakeFrame("A", "B", kI, 0, {"a0"}), 1000);
  Take(MakeFrame("C", "D", kI, 0, {"c0"}), 2000);
  Take(MakeFrame("B", "A", FrameType::kRR), 300000);  // keeps A>B alive
  Take(MakeFrame("C", "D", kI, 1, {"c1"}), 400000);   // the current frame, still open
  splitter->ExpireIdle(600999);
  EXPECT_TRUE(sink.ended.empty());
  splitter->ExpireIdle(900000);
  EXPECT_EQ(sink.ended, std::vector<int>{1});
  splitter->Text("text after the end of A>B's frame is C>D's");
  splitter->ExpireIdle(1000000);
  EXPECT_EQ(sink.ended, (std::vector<int>{1, 2}));
  EXPECT_EQ(sink.files[2], "c0c1\r\ntext after the end of A>B's frame is C>D's" + kMarker + Trailer(1));
  splitter->Text("no frame now");
  Take(MakeFrame("C", "D", kI, 5, {"new"}), 1000001);
  splitter->Finish();
  EXPECT_EQ(sink.begun, (std::vector<std::string>{"A>B", "C>D", "C>D"}));
  EXPECT_EQ(sink.files[3], "new" + kMarker + kMarker + Trailer(2));
  EXPECT_EQ(sink.most_open, 2);
}

TEST_F(QsoSplitterTest, NoIdleEndWithoutAnIdleTime) {
  Make(true, 0);
  Take(MakeFrame("A", "B", kI, 0, {"a"}), 0);
  splitter->ExpireIdle(int64_t{1} << 50);
  EXPECT_TRUE(sink.ended.empty());
}

// The sink hears what became of every frame, and of every missing one.
struct FateSink : MemorySink {
  void FrameTaken(const MonitorFrame& frame, FrameFate fate, const QsoRecord* record, int seq) override {
    std::string e = frame.from + ">" + frame.to + " " + std::to_string(static_cast<int>(fate));
    if (record != nullptr) e += " qso " + record->file_name + " seq " + std::to_string(seq);
    events.push_back(e);
  }
  void FrameMissing(QsoRecord& record, int seq) override {
    events.push_back("missing qso " + record.file_name + " seq " + std::to_string(seq));
  }
  std::vector<std::string> events;
};

TEST(QsoSplitter, TellsTheFateOfEveryFrameAndEveryMissingOne) {
  FateSink sink;
  SplitRules rules;
  rules.my_call = "QQ9ME";
  rules.exclude_my_call = true;
  QsoSplitter splitter(sink, rules);
  MonitorFrame ext = MakeFrame("A", "B", kI, 0, {"x"});
  ext.modulo128 = true;
  MonitorFrame no_slot = MakeFrame("A", "B", kI, 0, {"x"});
  no_slot.ns = 9;
  for (const MonitorFrame& f : {MakeFrame("A", "B", kI, 0, {"zero"}), MakeFrame("A", "B", FrameType::kRR),
                                MakeFrame("C", "D", kI, 1, {"t"}, {{"E", true}}), MakeFrame("QQ9ME", "B", kI, 0),
                                ext, no_slot, MakeFrame("A", "B", kI, 2, {"two"}),
                                MakeFrame("B", "A", kI, 5, {"other"})}) {
    splitter.Take(f, 0);
  }
  splitter.Finish();
  EXPECT_EQ(sink.events, (std::vector<std::string>{
                             "A>B 0 qso 1 seq 0", "A>B 2", "C>D 1", "QQ9ME>B 3", "A>B 4", "A>B 5",
                             "A>B 0 qso 1 seq 2", "B>A 0 qso 2 seq 5",
                             // At the end the three slots after the one written last
                             // go: QSO 1's 0, 1, 2 (1 never came), QSO 2's 5, 6, 7.
                             "missing qso 1 seq 1", "missing qso 2 seq 6", "missing qso 2 seq 7"}));
}

TEST(QsoTable, FindsEveryPairAmongManyAsASearchFromTheLastBack) {
  // Random adds and removes against the plain model: a list of pairs,
  // searched from its end.  Calls share beginnings, differ in one letter or
  // only in their order, and a pair may be added twice (the later place is
  // found).
  QsoTable table;
  std::vector<std::pair<std::string, std::string>> model;
  uint32_t s = 5;
  auto below = [&s](uint32_t n) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s % n;
  };
  auto call = [&below] { return "QQ" + std::to_string(below(12)) + (below(2) != 0 ? "A" : "AB"); };
  auto model_find = [&model](const std::string& from, const std::string& to) {
    for (size_t i = model.size(); i >= 1; --i) {
      if (model[i - 1].first == from && model[i - 1].second == to) return static_cast<int>(i);
    }
    return 0;
  };
  for (int round = 0; round < 20000; ++round) {
    SCOPED_TRACE(round);
    const std::string from = call(), to = call();
    const uint32_t what = below(10);
    if (what < 4 && model.size() < 200) {
      ASSERT_EQ(table.Add(NewQsoRecord(from, to, "", 0), 0), static_cast<int>(model.size()) + 1);
      model.emplace_back(from, to);
    } else if (what < 5 && !model.empty()) {
      const int i = 1 + static_cast<int>(below(static_cast<uint32_t>(model.size())));
      table.Remove(i);
      model.erase(model.begin() + (i - 1));
    } else if (what < 6 && below(20) == 0) {
      table.Clear();
      model.clear();
    }
    ASSERT_EQ(table.count(), static_cast<int>(model.size()));
    const int found = table.Find(from, to);
    ASSERT_EQ(found, model_find(from, to)) << from << ">" << to;
    if (found != 0) {
      EXPECT_EQ(table.at(found).from_call.str(), from);
      EXPECT_EQ(table.at(found).to_call.str(), to);
    }
  }
}

TEST(QsoTable, TellsApartCallsOfEveryLengthThatDifferInOneByte) {
  // Calls of each length a call can have (up to 9 characters, SSIDs and
  // all), each next to ones that differ from it in a single byte (first,
  // middle, last) and to the same bytes split otherwise between the calls.
  QsoTable table;
  std::vector<std::pair<std::string, std::string>> added;
  for (size_t n = 1; n <= kCallCapacity; ++n) {
    const std::string call = std::string("QQ1ABCDEFG").substr(0, n);
    std::vector<std::string> near = {call};
    for (size_t at : {size_t{0}, n / 2, n - 1}) {
      std::string other = call;
      other[at] = '-';
      near.push_back(other);
    }
    for (const std::string& from : near) {
      for (const std::string& to : {std::string("QQ2XYZ-15").substr(0, n), call}) {
        added.emplace_back(from, to);
        if (n < kCallCapacity) added.emplace_back(from + to.substr(0, 1), to.substr(1));
      }
    }
  }
  for (const auto& [from, to] : added) {
    if (table.Find(from, to) == 0) table.Add(NewQsoRecord(from, to, "", 0), 0);
  }
  for (const auto& [from, to] : added) {
    SCOPED_TRACE(from + ">" + to);
    const int found = table.Find(from, to);
    ASSERT_NE(found, 0);
    EXPECT_EQ(table.at(found).from_call.str(), from);
    EXPECT_EQ(table.at(found).to_call.str(), to);
  }
  EXPECT_EQ(table.Find("QQ1AB", "C"), 0);
  EXPECT_EQ(table.Find("", ""), 0);
}

}  // namespace
}  // namespace velk
