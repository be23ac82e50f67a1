// Test helper: the process's local zone set to a fixed zone, or to Central
// European time, for the life of the object (by rule, so no zone files are
// needed), the old TZ back afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace velk::testing {

/// The process's local zone set to tz (a POSIX TZ rule) for the life of
/// the object, the old TZ back afterwards.
class FixedZone {
 public:
  explicit FixedZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~FixedZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  FixedZone(const FixedZone&) = delete;
  FixedZone& operator=(const FixedZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

/// Central European time, by rule.
class CentralEuropeanTime : public FixedZone {
 public:
  CentralEuropeanTime() : FixedZone("CET-1CEST,M3.5.0,M10.5.0/3") {}
};

}  // namespace velk::testing
