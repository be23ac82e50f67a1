// Local date-times as mail headers need them: the moment a set of local
// fields stands for, the zone's offset from UTC at that moment, the
// weekday.  Uses the process's zone (TZ, /etc/localtime).
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace velk {

struct LocalMoment {
  int64_t unix_time = 0;
  /// Local time minus UTC, in minutes (+60 for CET, +120 for CEST).
  int utc_offset_minutes = 0;
  /// 0 Sunday .. 6 Saturday.
  int weekday = 0;
  /// The local fields, normalised (a time skipped by a clock change moves
  /// on by the change).
  DosDateTime fields;
};

/// The moment of local date-time t (its fields taken as they are, without
/// the DOS range clamp).
LocalMoment LocalMomentOf(const DosDateTime& t);

/// The local moment of a Unix time.
LocalMoment LocalMomentAt(int64_t unix_time);

/// Whether day.month.year is a date of the Gregorian calendar.
bool IsCalendarDate(int day, int month, int year);

}  // namespace velk
