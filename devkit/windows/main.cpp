// webatm-devkit-window: the customer at the plug-in's own window, for the
// kit's `webatm-devkit window ...`. One line out; 0 done, 1 not, 2 bad use.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "window_customer.h"
#include "x_screen.h"

namespace {

int usage() {
  std::fputs("usage: webatm-devkit-window wait|confirm|cancel|timeout [MS] | type DIGITS [MS]\n", stderr);
  return 2;
}

// Returns the status so that main can print its line and exit in one statement. Failures found
// after the arguments are accepted also go to stdout; stderr is for bad use.
int say(int status, const std::string& line) {
  std::printf("%s\n", line.c_str());
  return status;
}

// What a customer types on the keypad: its keys are the ten digits.
constexpr size_t kMostDigits = 64;

bool digitsOnly(std::string_view s) {
  if (s.empty() || s.size() > kMostDigits) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// All arguments are checked before the screen is opened, so bad use returns 2 without waiting for
// a window.
int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view what = argv[1];
  const bool typing = what == "type";
  if (!typing && what != "wait" && what != "confirm" && what != "cancel" && what != "timeout") return usage();
  // Index of the optional MS: 2 for most words, 3 after "type" has taken its digits.
  int next = 2;
  std::string_view digits;
  if (typing) {
    if (argc < 3) return usage();
    digits = argv[next++];
    if (!digitsOnly(digits)) {
      std::fprintf(stderr, "webatm-devkit-window: DIGITS is 1 to %zu of the keys 0 to 9, not \"%s\"\n", kMostDigits,
                   argv[2]);
      return 2;
    }
  }
  // "wait 500 x" has argc 4 with next at 2, so the extra word is refused.
  if (argc > next + 1) return usage();
  long delay = 0;
  if (argc == next + 1) {
    char* end = nullptr;
    delay = std::strtol(argv[next], &end, 10);
    // An empty argument needs its own test, because strtol leaves end on its terminator as if all
    // had been read. "500ms" stops at the m and is refused; a number too big for long comes back
    // as the largest or smallest long and fails the range.
    if (*argv[next] == '\0' || *end != '\0' || delay < 0 || delay > 600000) {
      std::fprintf(stderr, "webatm-devkit-window: MS is 0 to 600000 milliseconds, not \"%s\"\n", argv[next]);
      return 2;
    }
  }
  std::string why;
  auto screen = devkit::openXScreen(why);
  if (!screen) return say(1, "error: " + why);
  const devkit::Pace pace;
  const auto shown = devkit::waitForWindow(*screen, pace);
  if (!shown) return say(1, "error: no window of the plug-in within 30 seconds");
  // The delay runs from the moment the window is found, and "wait" sits it out too before
  // reporting.
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  if (what == "wait") return say(0, "window: " + shown->title);
  if (typing) {
    switch (devkit::typeOnKeypad(*screen, *shown, digits, pace)) {
      case devkit::Press::Gone: return say(0, "typed and confirmed: " + shown->title);
      case devkit::Press::Stayed: return say(1, "error: the keypad stays after its confirm: " + shown->title);
      case devkit::Press::NoButton: break;
    }
    return say(1, "error: this window has no keypad: " + shown->title);
  }
  // Nothing is pressed here; success means the window went away by itself.
  if (what == "timeout")
    return devkit::waitGone(*screen, *shown, pace) ? say(0, "timed out: " + shown->title)
                                                    : say(1, "error: the window stays: " + shown->title);
  // Only "confirm" and "cancel" get this far, so the flag is false exactly for "cancel".
  switch (devkit::pressButton(*screen, *shown, what == "confirm", pace)) {
    case devkit::Press::Gone: return say(0, std::string(what == "confirm" ? "confirmed: " : "cancelled: ") + shown->title);
    case devkit::Press::Stayed:
      return say(1, "error: the window stays, its button disabled (pull the card out and put it back first): " +
                        shown->title);
    case devkit::Press::NoButton: break;
  }
  return say(1, "error: this window has no " + std::string(what) + " button: " + shown->title);
}
