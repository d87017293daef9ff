// The one-second waits of the card operations go through this seam, so that
// tests can run them on a virtual clock.
#pragma once

using CardSleepFn = void (*)(unsigned seconds);

// nullptr restores the real sleep.
void card_set_sleep(CardSleepFn sleeper);
void card_sleep(unsigned seconds);
