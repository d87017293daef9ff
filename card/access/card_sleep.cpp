/*
 * Hands the wait, in seconds, to whichever clock is current at the call.
 */
#include "card_sleep.h"

#include "clock.h"

void pcsc::sleepSeconds(unsigned seconds) { clocks::currentClock().sleepFor(seconds); }
