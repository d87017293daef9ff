/*
 * Checks how a modal loop starts, delivers events and ends, on a virtual clock that makes the
 * times exact. Presses and callbacks are planned on the backend first, and runModalForWindow then
 * works through them and the timers in order of time. A stop or abort request lets the running
 * action finish, after which nothing more is delivered and the response tells which of the two it
 * was. A request made before the loop is remembered and uses up the next loop.
 */
#include <string>
#include <vector>

#include "headless_fixture.h"

using ModalLoop = Headless;

// A window with a confirm button that stops the loop, and a 1 s timer that
// aborts it at its third tick, so both ending paths can race.
struct Race {
  // The callbacks keep a reference to the log and, in the timer, to this object, so the log must
  // outlive the race and the race must stay where it was built.
  explicit Race(std::vector<std::string>& log) : window("race", {100, 100, 300, 250}) {
    ok = window.addButton({90, 95, 50, 30}, "OK");
    ok->setAction([&log](tk::Button&) {
      log.push_back("ok");
      tk::stopModal();
      log.push_back("ok returns");  // the action runs to its end
    });
    timer = tk::scheduledTimer(1.0, [&log, this](tk::Timer& t) {
      log.push_back("tick");
      if (++ticks == 3) {
        t.invalidate();
        tk::abortModal();
        log.push_back("tick returns");
      }
    });
  }
  tk::Window window;
  tk::Button* ok;
  std::shared_ptr<tk::Timer> timer;
  int ticks = 0;
};

TEST_F(ModalLoop, StopFromAnActionEndsTheLoopAfterTheActionAndNothingElseIsDelivered) {
  std::vector<std::string> log;
  Race race(log);
  backend->pressButton(2.0, "OK");
  backend->pressButton(2.0, "OK");  // same instant: must not arrive
  EXPECT_EQ(tk::runModalForWindow(race.window), tk::ModalResponse::Stopped);
  // The timer ticks at 1.0 and is due again at 2.0. The press at 2.0 is delivered first and ends
  // the loop, so neither that tick nor the second press appears.
  EXPECT_EQ(log, (std::vector<std::string>{"tick", "ok", "ok returns"}));
  EXPECT_DOUBLE_EQ(now(), 2.0);
}

TEST_F(ModalLoop, AbortFromATickEndsTheLoopAfterTheTickAndNoPressFollows) {
  std::vector<std::string> log;
  Race race(log);
  // Half a second after the third tick, which aborts the loop at 3.0.
  backend->pressButton(3.5, "OK");
  EXPECT_EQ(tk::runModalForWindow(race.window), tk::ModalResponse::Aborted);
  EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick", "tick", "tick returns"}));
}

TEST_F(ModalLoop, TheWindowIsShownInFrontWhenTheLoopStarts) {
  tk::Window window("w", {100, 100, 300, 250});
  bool visibleInLoop = false;
  backend->at(0.5, [&] {
    visibleInLoop = window.isVisible();
    tk::stopModal();
  });
  tk::runModalForWindow(window);
  EXPECT_TRUE(visibleInLoop);
  EXPECT_EQ(backend->lastWindow().timesShown, 1);
  EXPECT_DOUBLE_EQ(backend->lastWindow().firstShownAt, 0.0);
}

// A dialog that finds no card at opening asks for the end before it builds
// its window: the loop then ends at once, and the window is never shown.
TEST_F(ModalLoop, AStopAskedForBeforeTheLoopEndsItAtOnceWithoutShowingTheWindow) {
  // Both requests have the same function type, so one loop can try each and compare its address to
  // find the expected response.
  for (auto ask : {&tk::stopModal, &tk::abortModal}) {
    ask();
    tk::Window window("transferdlg", {100, 100, 300, 250});
    int ticks = 0;
    auto timer = tk::scheduledTimer(1.0, [&](tk::Timer&) { ++ticks; });
    // Fired by hand before the loop, so the count of 1 below shows that the loop added no tick.
    timer->fire();
    double before = now();

    auto response = tk::runModalForWindow(window);
    EXPECT_EQ(response, ask == &tk::stopModal ? tk::ModalResponse::Stopped : tk::ModalResponse::Aborted);
    EXPECT_EQ(backend->lastWindow().timesShown, 0);
    EXPECT_DOUBLE_EQ(now(), before);
    // Ending the loop also ends the timer, even though the loop had no time to run.
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(ticks, 1);
  }
  // The request was used up: the next loop runs as usual.
  tk::Window again("transferdlg", {100, 100, 300, 250});
  // Times are absolute on the virtual clock, hence the offset from now().
  backend->at(now() + 2, [] { tk::stopModal(); });
  EXPECT_EQ(tk::runModalForWindow(again), tk::ModalResponse::Stopped);
  EXPECT_EQ(backend->lastWindow().timesShown, 1);
}

TEST_F(ModalLoop, ThePressOfADisabledButtonDoesNothing) {
  tk::Window window("w", {100, 100, 300, 250});
  int presses = 0;
  auto* ok = window.addButton({90, 95, 50, 30}, "OK");
  ok->setEnabled(false);
  ok->setAction([&](tk::Button&) {
    ++presses;
    tk::stopModal();
  });
  backend->pressButton(1.0, "OK");
  // Comes between the two presses. The press at 1.0 is lost and not kept until the button is
  // enabled, so one press is counted.
  backend->at(2.0, [&] { ok->setEnabled(true); });
  backend->pressButton(3.0, "OK");
  EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::Stopped);
  EXPECT_EQ(presses, 1);
  EXPECT_DOUBLE_EQ(now(), 3.0);
}

TEST_F(ModalLoop, ModalLoopsDoNotNest) {
  tk::Window outer("outer", {100, 100, 300, 250});
  tk::Window inner("inner", {100, 100, 300, 250});
  bool threw = false;
  backend->at(1.0, [&] {
    // Caught inside the callback, so the refusal of the inner loop does not break the outer one,
    // which then ends normally.
    try {
      tk::runModalForWindow(inner);
    } catch (const std::logic_error&) {
      threw = true;
    }
    tk::stopModal();
  });
  tk::runModalForWindow(outer);
  EXPECT_TRUE(threw);
}

TEST_F(ModalLoop, ALoopWithNothingToWaitForOrPastTheTimeLimitThrows) {
  tk::Window idle("idle", {100, 100, 300, 250});
  // No timer or planned event exists, so the virtual clock has nothing to move on to.
  EXPECT_THROW(tk::runModalForWindow(idle), tk::headless::Stalled);

  backend->setTimeLimit(60);
  // Always has a next tick, so the time limit is what ends this loop.
  auto forever = tk::scheduledTimer(1.0, [](tk::Timer&) {});
  EXPECT_THROW(tk::runModalForWindow(idle), tk::headless::Stalled);
  EXPECT_LE(now(), 60.0);
  // The exception must clear the running state as well, or a later loop would be refused as
  // nested.
  EXPECT_FALSE(tk::isModalRunning());
}
