/*
 * Plays the customer by polling a Screen and clicking on it. A caller first gets a window from
 * waitForWindow, then hands that snapshot to the pressing, typing or waiting functions, which
 * compare its id with the window now on the screen to learn whether it went. Click positions come
 * from the snapshot too, so they hold only while the window stays where it was.
 */
#include "window_customer.h"

#include <thread>

#include "keypad_keys.h"
#include "window_buttons.h"

namespace devkit {

namespace {

using Clock = std::chrono::steady_clock;

bool goneNow(Screen& screen, const ShownWindow& shown) {
  const auto now = screen.ourWindow();
  return !now || now->id != shown.id;
}

}  // namespace

std::optional<ShownWindow> waitForWindow(Screen& screen, const Pace& pace) {
  const auto end = Clock::now() + pace.windowWithin;
  for (;;) {
    if (auto shown = screen.ourWindow()) return shown;
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(pace.look);
  }
}

Press pressButton(Screen& screen, const ShownWindow& shown, bool confirm, const Pace& pace) {
  const auto frames = buttonFrames(shown.width, shown.height, confirm ? dlg::Role::Confirm : dlg::Role::Cancel);
  if (frames.empty()) return Press::NoButton;
  const auto end = Clock::now() + pace.pressFor;
  do {
    // One click where each class of this size has the button: the others' are blank there.
    for (const Frame& f : frames) {
      // A 300 by 250 window at 100, 50 whose confirm frame is 90, 185, 50, 30 has the button's
      // middle at 115, 200, so the click lands on 215, 250.
      screen.click(shown.x + f.middleX(), shown.y + f.middleY());
      std::this_thread::sleep_for(pace.afterClick);
      if (goneNow(screen, shown)) return Press::Gone;
    }
  } while (Clock::now() < end);
  return Press::Stayed;
}

Press typeOnKeypad(Screen& screen, const ShownWindow& shown, std::string_view digits, const Pace& pace) {
  const auto& keys = keypadKeys();
  if (!keys || keys->width != shown.width || keys->height != shown.height) return Press::NoButton;
  // Checked before the first click, so a bad string leaves the keypad untouched; an empty one goes
  // straight to confirm.
  for (const char d : digits) {
    if (d < '0' || d > '9') return Press::NoButton;
  }
  for (const char d : digits) {
    const Frame& key = keys->digits[static_cast<size_t>(d - '0')];
    screen.click(shown.x + key.middleX(), shown.y + key.middleY());
    std::this_thread::sleep_for(pace.betweenKeys);
  }
  return pressButton(screen, shown, true, pace);
}

bool waitGone(Screen& screen, const ShownWindow& shown, const Pace& pace) {
  const auto end = Clock::now() + pace.goneWithin;
  for (;;) {
    if (goneNow(screen, shown)) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(pace.look);
  }
}

}  // namespace devkit
