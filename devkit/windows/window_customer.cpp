#include "window_customer.h"

#include <thread>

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
      screen.click(shown.x + f.middleX(), shown.y + f.middleY());
      std::this_thread::sleep_for(pace.afterClick);
      if (goneNow(screen, shown)) return Press::Gone;
    }
  } while (Clock::now() < end);
  return Press::Stayed;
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
