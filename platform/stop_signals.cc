// Stop requests by signal: one flag at file scope, set by the handler.
#include "platform/stop_signals.h"

#include <poll.h>

namespace velk {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_stop_signal = 0;

void OnStop(int sig) { g_stop_signal = sig; }

}  // namespace

StopSignals::StopSignals() {
  g_stop_signal = 0;
  for (int i = 0; i < 3; ++i) {
    struct sigaction sa {};
    sa.sa_handler = &OnStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait ends at once
    ::sigaction(kStopSignals[i], &sa, &old_[i]);
  }
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &old_[i], nullptr);
  g_stop_signal = 0;
}

bool StopSignals::Raised() const { return g_stop_signal != 0; }

int StopSignals::Signal() const { return g_stop_signal; }

void WaitForStop(int ms) { ::poll(nullptr, 0, ms); }

}  // namespace velk
