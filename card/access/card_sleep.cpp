#include "card_sleep.h"

#include "clock.h"

void card_sleep(unsigned seconds) { tk::currentClock().sleepFor(seconds); }
