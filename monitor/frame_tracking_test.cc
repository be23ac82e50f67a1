// Tests of frame sequence tracking: the order in which slots are written,
// the missing-frame marker, repeated frames, the run-on rule at column 80
// and the trailer, checked byte for byte on the QSO file's body.
#include "monitor/frame_tracking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/monitor_frames.h"

namespace velk {
namespace {

using testing::kMarker;
using testing::StringOutput;
using testing::Trailer;

// One QSO fed frame by frame as the splitter does: each frame's lines, then
// the header of the next frame ends it.
struct Qso {
  explicit Qso(int first_seq) : record(NewQsoRecord("QQ1ABC", "QQ2XYZ", "X", first_seq)) {}
  void Frame(int s, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) AddFrameLine(record, s, line);
    CloseFrame(record, s, out);
  }
  void Finish() { FinishQso(record, out); }
  QsoRecord record;
  StringOutput out;
};

TEST(SeqDistance, StepsModuloEight) {
  struct Case {
    int a, b, expected;
  };
  const Case cases[] = {{0, 0, 0}, {7, 0, 1}, {7, 3, 4}, {3, 7, 4}, {5, 4, 7}, {2, 1, 7}, {0, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " -> " + std::to_string(c.b));
    EXPECT_EQ(SeqDistance(c.a, c.b), c.expected);
  }
}

TEST(NewQsoRecord, FirstFrameIsTheNextExpected) {
  for (int s = 0; s < 8; ++s) {
    QsoRecord r = NewQsoRecord("QQ1ABC-15X", "QQ2XYZ-2", "F", s);
    EXPECT_EQ(SeqDistance(r.last, s), 1);
    EXPECT_EQ(r.from_call, "QQ1ABC-15");  // cut to 9 characters
    EXPECT_EQ(r.to_call, "QQ2XYZ-2");
    EXPECT_EQ(r.missing, 0);
    EXPECT_EQ(r.column, 0);
  }
}

TEST(FrameTracking, TwoFramesThenTheEnd) {
  Qso q(0);
  q.Frame(0, {"a"});
  q.Frame(1, {"b"});
  EXPECT_EQ(q.out.text, "");  // both wait in their slots
  q.Finish();
  // Slots 0, 1 and 2 are written at the end; 2 never came.
  EXPECT_EQ(q.out.text, "ab" + kMarker + Trailer(1));
  EXPECT_EQ(q.record.missing, 1);
}

TEST(FrameTracking, ThreeFramesMayWait) {
  Qso q(0);
  q.Frame(0, {"f0"});
  q.Frame(1, {"f1"});
  q.Frame(2, {"f2"});
  EXPECT_EQ(q.out.text, "");
  q.Frame(3, {"f3"});  // four steps ahead of last (7): slot 0 goes out
  EXPECT_EQ(q.out.text, "f0");
  EXPECT_EQ(q.record.last, 0);
  q.Finish();
  EXPECT_EQ(q.out.text, "f0f1f2f3" + Trailer(0));
}

TEST(FrameTracking, MissingFrameBetweenOneAndThree) {
  Qso q(0);
  q.Frame(0, {"f0"});
  q.Frame(1, {"f1"});
  q.Frame(3, {"f3"});
  EXPECT_EQ(q.out.text, "f0");
  q.Frame(4, {"f4"});
  EXPECT_EQ(q.out.text, "f0f1");
  q.Frame(5, {"f5"});
  EXPECT_EQ(q.out.text, "f0f1" + kMarker);
  q.Finish();
  // Frame 3's text starts the line after the marker.
  EXPECT_EQ(q.out.text, "f0f1" + kMarker + "f3f4f5" + Trailer(1));
}

TEST(FrameTracking, RepeatedFrameWhileWaitingAddsNothing) {
  Qso q(0);
  q.Frame(0, {"first"});
  q.Frame(0, {"again", "and more"});
  q.Frame(1, {"next"});
  q.Finish();
  EXPECT_EQ(q.out.text, "firstnext" + kMarker + Trailer(1));
}

TEST(FrameTracking, FrameWithoutTextIsMissing) {
  Qso q(0);
  q.Frame(0, {"a"});
  q.Frame(1, {});  // its header was followed directly by another header
  q.Frame(2, {"c"});
  q.Finish();
  EXPECT_EQ(q.out.text, "a" + kMarker + "c" + Trailer(1));
}

TEST(FrameTracking, RunOnAtColumnEighty) {
  const std::string a50(50, 'a'), b40(40, 'b'), b30(30, 'b'), a80(80, 'a'), b81(81, 'b');
  struct Case {
    std::string first, second, body;
    const char* note;
  };
  const Case cases[] = {
      {a50, b40, a50 + "\r\n" + b40, "50 + 40 > 80: the second frame starts a new line"},
      {a50, b30, a50 + b30, "50 + 30 = 80: both on one line"},
      {a80, "b", a80 + "\r\nb", "a full line, then one more character"},
      {"", b81, "\r\n" + b81, "longer than 80 at column 0: a line break before it as well"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Qso q(0);
    q.Frame(0, {c.first});
    q.Frame(1, {c.second});
    q.Finish();
    EXPECT_EQ(q.out.text, c.body + kMarker + Trailer(1));
  }
}

TEST(FrameTracking, ColumnAfterAFrame) {
  struct Case {
    int32_t start;
    std::vector<std::string> lines;
    int32_t expected;
    const char* note;
  };
  const std::vector<Case> cases = {
      {0, {"abc", "de"}, 2, "the text after the last line break"},
      {0, {"abc", ""}, 0, "a frame ending with an empty line"},
      {10, {"abc"}, 13, "one line runs on"},
      {10, {"", "x"}, 11, "an empty first line adds nothing to an empty slot"},
      {70, {"abcdefghijk", "de"}, 2, "a line break before the frame, then its last line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    QsoRecord r = NewQsoRecord("A", "B", "F", 0);
    r.column = c.start;
    StringOutput out;
    for (const std::string& line : c.lines) AddFrameLine(r, 0, line);
    FlushSlot(r, 0, out);
    EXPECT_EQ(r.column, c.expected);
    EXPECT_FALSE(r.filled[0]);
    EXPECT_FALSE(r.closed[0]);
    EXPECT_EQ(LongLength(r.slots[0]), 0);
  }
}

TEST(FrameTracking, LinesOfAFrameAreJoinedAndCutAtThreeHundred) {
  Qso q(0);
  q.Frame(0, {"one", "", "two", std::string(255, 'x'), "lost"});
  q.Finish();
  const std::string slot = ("one\r\n\r\ntwo\r\n" + std::string(255, 'x') + "\r\nlost").substr(0, 300);
  // Column 80 is passed after 300 characters without a break: the missing
  // frames 1 and 2 stand on lines of their own.
  EXPECT_EQ(q.out.text, slot + kMarker + kMarker + Trailer(2));
}

TEST(FrameTracking, SlotCutAfterACarriageReturnEndsTheLine) {
  // 299 characters, then CR LF would not fit whole: the slot ends with CR.
  Qso q(0);
  q.Frame(0, {std::string(255, 'x'), std::string(42, 'y'), "z"});
  EXPECT_EQ(q.record.slots[0].characters[299], '\r');
  EXPECT_EQ(LongLength(q.record.slots[0]), 300);
  FlushSlot(q.record, 0, q.out);
  EXPECT_EQ(q.record.column, 0);
}

TEST(FrameTracking, OnlyTheEndedQsoIsAffected) {
  Qso a(0), b(0);
  a.Frame(0, {"a0"});
  b.Frame(0, {"b0"});
  a.Frame(1, {"a1"});
  a.Frame(2, {"a2"});
  a.Frame(3, {"a3"});
  EXPECT_EQ(a.out.text, "a0");
  EXPECT_EQ(b.out.text, "");
}

}  // namespace
}  // namespace velk
