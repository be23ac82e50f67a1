// Local date-times through the C library's zone rules.
#include "platform/local_time.h"

#include <ctime>

namespace velk {
namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalMoment FromTm(int64_t unix_time, const struct tm& tm) {
  LocalMoment m;
  m.unix_time = unix_time;
  m.weekday = tm.tm_wday;
  m.fields = DosDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  // The local fields read as if they were UTC, less the moment itself.
  const int64_t as_utc = DaysFromCivil(m.fields.year, m.fields.month, m.fields.day) * 86400 +
                         m.fields.hour * 3600 + m.fields.minute * 60 + m.fields.second;
  m.utc_offset_minutes = static_cast<int>((as_utc - unix_time) / 60);
  return m;
}

}  // namespace

LocalMoment LocalMomentAt(int64_t unix_time) {
  const time_t t = static_cast<time_t>(unix_time);
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr) {
    gmtime_r(&t, &tm);
  }
  return FromTm(unix_time, tm);
}

LocalMoment LocalMomentOf(const DosDateTime& f) {
  struct tm tm {};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  return LocalMomentAt(static_cast<int64_t>(t));
}

bool IsCalendarDate(int day, int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

}  // namespace velk
