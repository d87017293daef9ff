#include "card_sleep.h"

#include <unistd.h>

namespace {
void realSleep(unsigned seconds) {
  unsigned left = seconds;
  while (left > 0) left = ::sleep(left);  // sleep returns early on a signal
}
CardSleepFn g_sleep = realSleep;
}  // namespace

void card_set_sleep(CardSleepFn sleeper) { g_sleep = sleeper ? sleeper : realSleep; }
void card_sleep(unsigned seconds) { g_sleep(seconds); }
