// Repeating timers that fire during the modal loop, like a scheduled
// NSTimer added in the modal-panel run-loop mode.
#pragma once

#include <functional>
#include <memory>

namespace tk {

class Timer {
 public:
  using Action = std::function<void(Timer& timer)>;

  Timer(double interval, Action action, bool repeats, double firstFireTime);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // One tick at once, synchronously; the schedule is not changed. Does
  // nothing on an invalidated timer.
  void fire();
  // No tick is delivered after this, not even one already due.
  void invalidate();
  bool isValid() const { return valid_; }
  double interval() const { return interval_; }
  double nextFireTime() const { return next_; }

  // For the modal loop: one scheduled tick; the schedule moves past now first,
  // so a late loop skips missed ticks instead of bursting.
  void fireScheduled(double now);

 private:
  double interval_;
  Action action_;
  bool repeats_;
  double next_;
  bool valid_ = true;
};

// Like scheduledTimerWithTimeInterval:...repeats:. The first scheduled tick
// comes `interval` seconds after now on the current clock, then one every
// `interval` seconds. Ticks are delivered only while runModalForWindow runs;
// a timer still valid when its modal loop ends is invalidated then, so a
// dialog's timer never reaches a later dialog.
std::shared_ptr<Timer> scheduledTimer(double interval, Timer::Action action, bool repeats = true);

}  // namespace tk
