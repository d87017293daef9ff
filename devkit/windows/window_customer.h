// The customer in front of the plug-in's window: waits for it, presses its
// confirm or cancel button, types on its keypad, or leaves it until its
// countdown ends it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "screen.h"

namespace devkit {

struct Pace {
  std::chrono::milliseconds look{50};           // between two looks at the screen
  std::chrono::milliseconds afterClick{300};    // for the window to go after a click
  std::chrono::milliseconds betweenKeys{150};   // for the keypad to take one key before the next
  std::chrono::milliseconds pressFor{5000};     // a button disabled until the next tick is pressed again
  std::chrono::milliseconds windowWithin{30000};
  std::chrono::milliseconds goneWithin{45000};  // the countdown is 30 seconds
};

enum class Press {
  Gone,      // the window went (or another took its place)
  Stayed,    // pressed in vain: the button stays disabled (the card was not pulled and put back)
  NoButton,  // no window of ours of this size has the button
};

std::optional<ShownWindow> waitForWindow(Screen& screen, const Pace& pace);
// Presses confirm (or cancel) of shown until it goes.
Press pressButton(Screen& screen, const ShownWindow& shown, bool confirm, const Pace& pace);
// Types digits (0 to 9 only) on the keypad window shown, key by key, then
// confirms; NoButton when shown is not the keypad.
Press typeOnKeypad(Screen& screen, const ShownWindow& shown, std::string_view digits, const Pace& pace);
// Waits, touching nothing, until shown is gone.
bool waitGone(Screen& screen, const ShownWindow& shown, const Pace& pace);

}  // namespace devkit
