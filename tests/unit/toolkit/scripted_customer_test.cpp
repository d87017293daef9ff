/*
 * Drives a small keypad window through the headless backend and compares a log of what happened
 * with the script. Tests queue presses, keys and callbacks with their times, then run the modal
 * loop, which moves the virtual clock and delivers them. The window's handlers write to the shared
 * log, so one comparison covers content, time and order.
 */
#include <string>
#include <vector>

#include "headless_fixture.h"

// A keypad-like window: digit buttons with images and tags, a titled
// confirm button, a key handler; every action logs what reached it and when.
class ScriptedCustomer : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    window = std::make_unique<tk::Window>("DoInputDlg", tk::Rect{100, 100, 300, 350});
    for (int d = 0; d < 3; ++d) {
      // No title is given, so scripts reach these keys by tag or by index.
      auto* key = window->addButton({75.0 + 55 * d, 220, 45, 30});
      key->setTag(d);
      key->setAction([this](tk::Button& b) { log.push_back("tag " + std::to_string(b.tag()) + at()); });
    }
    auto* ok = window->addButton({85, 40, 60, 40}, "確定");
    ok->setAction([this](tk::Button&) {
      log.push_back("ok" + at());
      tk::stopModal();
    });
    window->setKeyDownHandler([this](tk::Window&, const tk::KeyEvent& k) {
      log.push_back("key " + std::to_string(k.keyCode) + " '" + k.characters + "'" + at());
    });
  }
  // The cast cuts to whole tenths: 1.5 seconds becomes " @15".
  std::string at() { return " @" + std::to_string(static_cast<int>(now() * 10)); }  // tenths of a second

  std::unique_ptr<tk::Window> window;
  std::vector<std::string> log;
};

// Both keys are due at 2.0 and must arrive in the order they were scripted.
TEST_F(ScriptedCustomer, PressesKeysAndCallbacksArriveAtTheirTimesInOrder) {
  backend->pressButtonTag(1.0, 2);
  backend->pressButtonIndex(1.5, 0);  // index among the buttons
  backend->keyDown(2.0, tk::kKeyTab);
  backend->keyDown(2.0, tk::kKeyReturn, "\r");
  backend->at(2.5, [this] { log.push_back("card pulled" + at()); });
  backend->pressButton(3.0, "確定");
  EXPECT_EQ(tk::runModalForWindow(*window), tk::ModalResponse::Stopped);
  EXPECT_EQ(log, (std::vector<std::string>{"tag 2 @10", "tag 0 @15", "key 48 '' @20", "key 36 '\r' @20",
                                           "card pulled @25", "ok @30"}));
}

TEST_F(ScriptedCustomer, APressDueWhileNoLoopRunsWaitsForTheNextLoop) {
  backend->pressButton(1.0, "確定");
  backend->at(0.5, [this] { log.push_back("callback" + at()); });
  // The sleep passes both due times, but only the callback runs in it. The press needs a loop and
  // so lands at 2.0, when one starts.
  clocks::currentClock().sleepFor(2.0);  // the card layer's sleep, on the virtual clock
  EXPECT_EQ(log, (std::vector<std::string>{"callback @5"}));
  EXPECT_EQ(tk::runModalForWindow(*window), tk::ModalResponse::Stopped);
  EXPECT_EQ(log.back(), "ok @20");
}

TEST_F(ScriptedCustomer, PressingAButtonTheWindowDoesNotHaveFailsTheTest) {
  backend->pressButton(1.0, "取消");
  EXPECT_THROW(tk::runModalForWindow(*window), std::logic_error);
  // The exception must also end the modal state, or the second run below would start inside a loop
  // that is still marked as running.
  EXPECT_FALSE(tk::isModalRunning());
  backend->pressButtonTag(1.0, 7);
  EXPECT_THROW(tk::runModalForWindow(*window), std::logic_error);
}

TEST_F(ScriptedCustomer, AScriptedActionTiedWithATickRunsFirst) {
  // The timer is set up before the callback, so the order at 1.0 does not come from which was
  // created first. The tick at 2.0 makes the third entry and ends the loop.
  auto timer = tk::scheduledTimer(1.0, [this](tk::Timer&) {
    log.push_back("tick" + at());
    if (log.size() >= 3) tk::abortModal();
  });
  backend->at(1.0, [this] { log.push_back("card back" + at()); });
  tk::runModalForWindow(*window);
  EXPECT_EQ(log, (std::vector<std::string>{"card back @10", "tick @10", "tick @20"}));
}
