/*
 * Blocks SIGINT and SIGTERM, then takes them synchronously with sigtimedwait; both steps build the
 * same set through StopSignals.
 */
#include "runtime/core/stop_signal.h"

#include <signal.h>
#include <time.h>

#include <cerrno>

namespace rt {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int WaitForStopSignal(std::chrono::milliseconds timeout) {
  const sigset_t set = StopSignals();
  const auto ms = timeout.count() < 0 ? 0 : timeout.count();
  // Splits the time because tv_nsec must stay below 1000000000: 1500 ms gives 1 s and 500000000
  // ns. A negative timeout has become 0, which only polls.
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  for (;;) {
    const int signal = sigtimedwait(&set, nullptr, &wait);
    if (signal > 0) return signal;
    // An interruption by another signal is no answer; a time-out is.
    if (errno != EINTR) return 0;
  }
}

}  // namespace rt
