/*
 * Keeps one process-wide list of shared timers and ticks those that are due. scheduledTimer adds
 * to the list, nextTimerDeadline gives the time of the next tick, and fireDueTimers delivers the
 * ticks. Invalidating only clears a flag; the entry leaves the list at a later sweep by
 * dropInvalid, so an action may invalidate its own timer or another while ticks are being
 * delivered.
 */
#include "tk_timer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "clock.h"
#include "tk_timer_registry.h"

namespace tk {

namespace {
std::vector<std::shared_ptr<Timer>>& scheduled() {
  static std::vector<std::shared_ptr<Timer>> timers;
  return timers;
}

void dropInvalid() {
  auto& timers = scheduled();
  std::erase_if(timers, [](const std::shared_ptr<Timer>& t) { return !t->isValid(); });
}
}  // namespace

// An interval of zero or less becomes 0.0001, because fireScheduled divides by it.
Timer::Timer(double interval, Action action, bool repeats, double firstFireTime)
    : interval_(interval > 0 ? interval : 0.0001), action_(std::move(action)), repeats_(repeats), next_(firstFireTime) {}

void Timer::fire() {
  if (!valid_) return;
  // Cleared before the action runs, so a one-shot action that calls fire() again does not recurse.
  if (!repeats_) valid_ = false;
  if (action_) action_(*this);
}

void Timer::invalidate() { valid_ = false; }

void Timer::fireScheduled(double now) {
  if (!valid_ || next_ > now) return;
  if (repeats_) {
    // Steps over the whole intervals passed, plus one: with next_ 10, interval_ 2 and now 15,
    // floor(2.5) + 1 = 3 steps give 16.
    next_ += interval_ * (std::floor((now - next_) / interval_) + 1.0);
  } else {
    valid_ = false;
  }
  if (action_) action_(*this);
}

std::shared_ptr<Timer> scheduledTimer(double interval, Timer::Action action, bool repeats) {
  auto timer = std::make_shared<Timer>(interval, std::move(action), repeats, clocks::currentClock().now() + interval);
  dropInvalid();
  scheduled().push_back(timer);
  return timer;
}

namespace detail {

std::optional<double> nextTimerDeadline() {
  dropInvalid();
  std::optional<double> earliest;
  for (const auto& t : scheduled())
    if (!earliest || t->nextFireTime() < *earliest) earliest = t->nextFireTime();
  return earliest;
}

void fireDueTimers(double now, const std::function<bool()>& stopNow) {
  auto due = scheduled();  // a tick may schedule or invalidate timers
  std::erase_if(due, [now](const std::shared_ptr<Timer>& t) { return !t->isValid() || t->nextFireTime() > now; });
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a->nextFireTime() < b->nextFireTime(); });
  for (const auto& t : due) {
    if (stopNow()) return;
    // Checks validity again, since an earlier tick in this round may have invalidated t.
    t->fireScheduled(now);
  }
}

void invalidateAllTimers() {
  auto timers = std::move(scheduled());
  scheduled().clear();
  for (const auto& t : timers) t->invalidate();
}

}  // namespace detail
}  // namespace tk
