/*
 * Real time comes from the steady clock and a blocked thread, while virtual time is a number that
 * jumps from one queued callback to the next. Virtual sleeps and runDue go through advanceTo, the
 * one place that runs callbacks. useClock chooses which clock currentClock hands out.
 */
#include "clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace clocks {

double RealClock::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void VirtualClock::sleepFor(double seconds) { advanceTo(now_ + std::max(seconds, 0.0)); }

void VirtualClock::advanceTo(double t) {
  // A callback may schedule more; those due by t run in this advance too.
  while (!queue_.empty() && queue_.begin()->first <= t) {
    auto it = queue_.begin();
    now_ = std::max(now_, it->first);
    auto fn = std::move(it->second);
    // The entry leaves the queue before fn runs, so a callback that advances the clock itself does
    // not run twice.
    queue_.erase(it);
    fn();
  }
  now_ = std::max(now_, t);
}

void VirtualClock::schedule(double t, std::function<void()> fn) { queue_.emplace(t, std::move(fn)); }

double VirtualClock::nextScheduledTime() const { return queue_.begin()->first; }

bool VirtualClock::runDue() {
  bool any = !queue_.empty() && queue_.begin()->first <= now_;
  advanceTo(now_);
  return any;
}

namespace {
RealClock g_realClock;
Clock* g_clock = &g_realClock;
}  // namespace

Clock& currentClock() { return *g_clock; }
void useClock(Clock* clock) { g_clock = clock ? clock : &g_realClock; }

}  // namespace clocks
