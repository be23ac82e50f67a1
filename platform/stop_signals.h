// SIGINT, SIGTERM and SIGHUP as a request to stop, for a long run that
// ends cleanly (the live monitor): while a StopSignals lives, these
// signals only set its flag (and interrupt a wait); the handlers that were
// there before come back when it goes.  One at a time.
#pragma once

#include <csignal>

namespace velk {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// Whether one of the signals came since this was made.
  bool Raised() const;
  /// The signal that came last, 0 for none.
  int Signal() const;

 private:
  struct sigaction old_[3];
};

/// Waits ms milliseconds; a signal ends the wait early.
void WaitForStop(int ms);

}  // namespace velk
