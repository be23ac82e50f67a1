#include "ui/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
namespace {

struct ProgressTest : ::testing::Test {
  ScriptedBackend* backend = new ScriptedBackend();
  Console console{std::unique_ptr<ConsoleBackend>(backend)};
  Screen& screen = console.screen();
  Progress progress{console};
  int64_t now = 0;
  ProgressTest() {
    console.SetClock([this] { return now; });
    progress.ResetProgress();
  }
  std::string Bar(int col, int row, int width) {
    std::string s;
    for (int i = 0; i < width; ++i) s.push_back(static_cast<char>(screen.At(col + i, row).ch));
    return s;
  }
};

TEST_F(ProgressTest, SpinnerDrawsEveryTenthCall) {
  const uint8_t expected[] = {179, '/', '-', '\\', 179};
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    screen.At(12, 5) = Cell{'x', 0x70};
    for (int i = 0; i < 9; ++i) progress.Spinner(10, 12, 5, 0x1E);
    EXPECT_EQ(screen.At(12, 5), (Cell{'x', 0x70}));  // calls 1..9 only count
    progress.Spinner(10, 12, 5, 0x1E);
    // The attribute is set on every drawing call.
    EXPECT_EQ(screen.At(12, 5), (Cell{expected[round], 0x1E}));
  }
  EXPECT_EQ(progress.SpinnerCount(), 0);
}

TEST_F(ProgressTest, SpinnerDrawingBringsTheScreenToTheTerminalAtMostEvery50Ms) {
  // A thousand lines in 100 ms of clock, one spinner call each: the spinner
  // draws 100 times (at 0, 1, ... 99 ms), the terminal gets a frame at 0
  // and 50 ms only.
  std::vector<int64_t> frames_at;
  for (int line = 0; line < 1000; ++line) {
    now = line / 10;
    const int before = backend->presents_;
    progress.Spinner(10, 14, 7, 0x1E);
    if (backend->presents_ != before) frames_at.push_back(now);
  }
  EXPECT_EQ(frames_at, (std::vector<int64_t>{0, 50}));
}

TEST_F(ProgressTest, SpinnerEveryOneOrLessDrawsEachCall) {
  for (int every : {1, 0, -5}) {
    SCOPED_TRACE(every);
    progress.ResetProgress();
    progress.Spinner(every, 0, 0, 7);
    EXPECT_EQ(screen.At(0, 0).ch, 179);
    progress.Spinner(every, 0, 0, 7);
    EXPECT_EQ(screen.At(0, 0).ch, '/');
  }
}

TEST_F(ProgressTest, ProgressBarSequenceOfWidth50) {
  struct Row {
    int percent;
    std::string bar;
    int last_percent;
    const char* note;
  } rows[] = {
      {0, std::string(50, '.'), 0, "first call always draws"},
      {1, std::string(50, '.'), 0, "1 % still no '#': not redrawn, percent kept"},
      {2, "#" + std::string(49, '.'), 2, "2 % one '#'"},
      {50, std::string(25, '#') + std::string(25, '.'), 50, "half"},
      {99, std::string(49, '#') + ".", 99, "99 %"},
      {100, std::string(50, '#'), 100, "full"},
      {250, std::string(50, '#'), 100, "over 100 counts as 100"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.note);
    progress.ProgressBar(r.percent, 50, 12, 20);
    EXPECT_EQ(Bar(12, 20, 50), r.bar);
    EXPECT_EQ(progress.LastPercent(), r.last_percent);
  }
}

TEST_F(ProgressTest, SamePercentElsewhereDrawsNothing) {
  progress.ProgressBar(40, 50, 12, 20);
  progress.ProgressBar(40, 50, 12, 21);
  EXPECT_EQ(Bar(12, 21, 50), std::string(50, ' '));
  // A drawing call leaves the attributes alone.
  screen.At(12, 22).attr = 0x5A;
  progress.ProgressBar(60, 50, 12, 22);
  EXPECT_EQ(screen.At(12, 22), (Cell{'#', 0x5A}));
  EXPECT_EQ(screen.At(61, 22).attr, 7);
}

TEST_F(ProgressTest, PutTextWritesCharactersOnly) {
  screen.At(3, 1).attr = 0x4F;
  progress.PutText(3, 1, "abc");
  EXPECT_EQ(screen.At(3, 1), (Cell{'a', 0x4F}));
  EXPECT_EQ(screen.At(5, 1), (Cell{'c', 7}));
  progress.PutText(78, 1, "xyz");  // what lies off the screen is skipped
  EXPECT_EQ(screen.At(79, 1).ch, 'y');
  EXPECT_EQ(screen.At(0, 2).ch, ' ');
  const Screen before = screen;
  progress.PutText(10, 10, "");
  EXPECT_EQ(screen.Cells(), before.Cells());
}

}  // namespace
}  // namespace velk
