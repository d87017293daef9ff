// The card operations' one-second waits: a sleep on the one clock, so that a
// test on the virtual clock sees them beside the dialogs' ticks.
#pragma once

namespace pcsc {
void sleepSeconds(unsigned seconds);
}  // namespace pcsc
