#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/time_zone.h"

namespace velk {
namespace {

using testing::CentralEuropeanTime;

TEST(LocalMomentOf, OffsetsWeekdaysAndUnixTimes) {
  CentralEuropeanTime cet;
  struct Row {
    DosDateTime local;
    int64_t unix_time;
    int offset;
    int weekday;
  };
  const Row rows[] = {
      {{1994, 3, 12, 18, 22, 0}, 763492920, 60, 6},   // winter: +0100, a Saturday
      {{2024, 7, 1, 9, 0, 0}, 1719817200, 120, 1},    // summer: +0200, a Monday
      {{2000, 2, 29, 0, 0, 0}, 951778800, 60, 2},     // a leap day
      {{2079, 12, 31, 23, 59, 58}, 3471289198, 60, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.local.year) + "-" + std::to_string(r.local.month));
    const LocalMoment m = LocalMomentOf(r.local);
    EXPECT_EQ(m.unix_time, r.unix_time);
    EXPECT_EQ(m.utc_offset_minutes, r.offset);
    EXPECT_EQ(m.weekday, r.weekday);
    EXPECT_EQ(m.fields.hour, r.local.hour);
    const LocalMoment back = LocalMomentAt(r.unix_time);
    EXPECT_EQ(back.fields.day, r.local.day);
    EXPECT_EQ(back.utc_offset_minutes, r.offset);
  }
}

TEST(IsCalendarDate, MonthsAndLeapYears) {
  struct Row {
    int d, m, y;
    bool ok;
  };
  const Row rows[] = {{31, 1, 1994, true}, {32, 1, 1994, false}, {29, 2, 1996, true}, {29, 2, 1994, false},
                      {29, 2, 1900, false}, {29, 2, 2000, true}, {30, 4, 2000, true}, {31, 4, 2000, false},
                      {0, 5, 2000, false},  {1, 0, 2000, false},  {1, 13, 2000, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.d) + "." + std::to_string(r.m) + "." + std::to_string(r.y));
    EXPECT_EQ(IsCalendarDate(r.d, r.m, r.y), r.ok);
  }
}

}  // namespace
}  // namespace velk
