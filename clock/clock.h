// The one time seam: the modal loop's timers and the card layer's one-second
// waits both read the current Clock, so a test on a VirtualClock sees the
// dialogs' ticks and the card layer's waits on one time line.
#pragma once

#include <functional>
#include <map>

namespace clocks {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic scale; only differences mean anything.
  virtual double now() = 0;
  virtual void sleepFor(double seconds) = 0;
};

class RealClock final : public Clock {
 public:
  double now() override;
  void sleepFor(double seconds) override;
};

// Starts at 0. Time moves only through sleepFor/advanceTo, which run the
// callbacks scheduled up to the new time, in time order (ties: in the order
// they were scheduled), with now() equal to each callback's time.
class VirtualClock final : public Clock {
 public:
  double now() override { return now_; }
  void sleepFor(double seconds) override;
  void advanceTo(double t);

  // Runs fn at virtual time t (at once on the next advance if t is past).
  void schedule(double t, std::function<void()> fn);
  bool hasScheduled() const { return !queue_.empty(); }
  double nextScheduledTime() const;  // only when hasScheduled()
  // Runs the callbacks due at or before now(); returns whether any ran.
  bool runDue();

 private:
  double now_ = 0.0;
  std::multimap<double, std::function<void()>> queue_;
};

// The clock everything reads. Default: a RealClock. nullptr restores it.
Clock& currentClock();
void useClock(Clock* clock);

}  // namespace clocks
