/*
 * Looks up the current clock at each call and sleeps on it.
 */
#include "card_sleep.h"

#include "clock.h"

void card_sleep(unsigned seconds) { clocks::currentClock().sleepFor(seconds); }
