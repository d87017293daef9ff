/*
 * Pins down when timers tick, using the virtual clock so that times compare exactly. Most tests
 * start a timer, script events on the backend, run a modal loop until a callback ends it, and
 * compare the recorded tick times or counts. The last two check the clocks themselves, on which
 * this timing rests.
 */
#include <vector>

#include "headless_fixture.h"

using TimerTest = Headless;

TEST_F(TimerTest, TicksEverySecondOnTheVirtualClockAndFireDoesNotShiftThem) {
  tk::Window window("w", {100, 100, 300, 250});
  std::vector<double> ticks;
  auto timer = tk::scheduledTimer(1.0, [&](tk::Timer&) {
    ticks.push_back(now());
    // The tick fired by hand counts too, so the loop ends at 3.0 and not at 4.0.
    if (ticks.size() == 4) tk::abortModal();
  });
  timer->fire();  // at once, synchronously
  ASSERT_EQ(ticks, std::vector<double>{0.0});

  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Aborted);
  EXPECT_EQ(ticks, (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
}

TEST_F(TimerTest, FireInsideTheLoopAddsOneTickWithoutMovingTheSchedule) {
  tk::Window window("w", {100, 100, 300, 250});
  std::vector<double> ticks;
  auto timer = tk::scheduledTimer(1.0, [&](tk::Timer&) {
    ticks.push_back(now());
    if (ticks.size() == 3) tk::abortModal();
  });
  // The next tick stays at 2.0; a schedule restarted by fire() would give 2.5.
  backend->at(1.5, [&] { timer->fire(); });
  tk::runModalForWindow(window);
  EXPECT_EQ(ticks, (std::vector<double>{1.0, 1.5, 2.0}));
}

TEST_F(TimerTest, NoTickAfterInvalidateThenTheStalledLoopFailsLoudly) {
  tk::Window window("stuck", {100, 100, 300, 250});
  int ticks = 0;
  auto timer = tk::scheduledTimer(1.0, [&](tk::Timer& t) {
    // The timer stops itself inside its own callback. After that nothing is left that could end
    // the loop, so it throws instead of waiting for ever.
    if (++ticks == 2) t.invalidate();
  });
  EXPECT_THROW(tk::runModalForWindow(window), tk::headless::Stalled);
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(timer->isValid());
  EXPECT_FALSE(tk::isModalRunning());
}

TEST_F(TimerTest, InvalidatedBeforeItsDueTimeItNeverTicks) {
  tk::Window window("w", {100, 100, 300, 250});
  int ticks = 0;
  auto timer = tk::scheduledTimer(1.0, [&](tk::Timer&) { ++ticks; });
  backend->at(1.0, [&] { timer->invalidate(); });  // scripted first on a tie
  backend->at(3.0, [] { tk::stopModal(); });
  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Stopped);
  EXPECT_EQ(ticks, 0);
  // Firing an invalidated timer by hand does nothing.
  timer->fire();
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, ATimerLeftValidDoesNotReachTheNextModalLoop) {
  std::vector<int> ticksOf;
  {
    tk::Window first("first", {100, 100, 300, 250});
    auto leaked = tk::scheduledTimer(1.0, [&](tk::Timer&) { ticksOf.push_back(1); });
    // The stop at 1.5 falls between two ticks, so the first timer has ticked once and is still
    // valid when its loop ends. The end of the loop invalidates it; otherwise further 1s would
    // show up beside the 2.
    backend->at(1.5, [] { tk::stopModal(); });
    tk::runModalForWindow(first);
    EXPECT_FALSE(leaked->isValid());
  }
  tk::Window second("second", {100, 100, 300, 250});
  auto own = tk::scheduledTimer(1.0, [&](tk::Timer&) {
    ticksOf.push_back(2);
    tk::abortModal();
  });
  tk::runModalForWindow(second);
  EXPECT_EQ(ticksOf, (std::vector<int>{1, 2}));
}

// Like a run loop's timer: a late tick comes once, at once, and the schedule
// goes on from its original phase.
TEST_F(TimerTest, ALateLoopSkipsMissedTicksInsteadOfBursting) {
  tk::Window window("w", {100, 100, 300, 250});
  std::vector<double> ticks;
  auto timer = tk::scheduledTimer(1.0, [&](tk::Timer&) {
    ticks.push_back(now());
    // The sleep ends at 1.0 + 2.5 = 3.5. The ticks due at 2.0 and 3.0 become one at 3.5, and the
    // next comes at 4.0, not 4.5.
    if (ticks.size() == 1) clocks::currentClock().sleepFor(2.5);  // a tick blocked in a card exchange
    if (ticks.size() == 3) tk::abortModal();
  });
  tk::runModalForWindow(window);
  EXPECT_EQ(ticks, (std::vector<double>{1.0, 3.5, 4.0}));
}

TEST(VirtualClock, SleepRunsDueCallbacksInTimeThenSchedulingOrder) {
  clocks::VirtualClock clock;
  std::vector<std::string> seen;
  // Recording now() shows that the clock stands at the callback's own time while it runs.
  clock.schedule(2.0, [&] { seen.push_back("b@" + std::to_string(clock.now())); });
  clock.schedule(1.0, [&] { seen.push_back("a"); });
  clock.schedule(2.0, [&] { seen.push_back("c"); });
  clock.schedule(5.0, [&] { seen.push_back("late"); });
  // A callback due exactly when the sleep ends still runs; the one at 5.0 stays scheduled.
  clock.sleepFor(2.0);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b@" + std::to_string(2.0), "c"}));
  EXPECT_DOUBLE_EQ(clock.now(), 2.0);
  ASSERT_TRUE(clock.hasScheduled());
  EXPECT_DOUBLE_EQ(clock.nextScheduledTime(), 5.0);
}

TEST(RealClock, SleepsForAboutTheTimeAsked) {
  clocks::RealClock clock;
  double start = clock.now();
  clock.sleepFor(0.05);
  EXPECT_GE(clock.now() - start, 0.05);
  // The upper bound is loose because a busy machine may wake the thread late.
  EXPECT_LT(clock.now() - start, 1.0);
}
