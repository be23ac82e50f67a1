// Test helper: the process's local zone set to Central European time for
// the life of the object (by rule, so no zone files are needed), the old
// TZ back afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace velk::testing {

class CentralEuropeanTime {
 public:
  CentralEuropeanTime() {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  ~CentralEuropeanTime() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  CentralEuropeanTime(const CentralEuropeanTime&) = delete;
  CentralEuropeanTime& operator=(const CentralEuropeanTime&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace velk::testing
