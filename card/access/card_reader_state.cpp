// The presence query of the dialogs' card watch: a reader's present state,
// asked without waiting. It reports nothing in strError: the watch has no
// error of its own to show.
#include "card_access.h"
#include "pcsc_calls.h"

bool pcsc::readerHasCard(CardReaderContext context, const char* readerName, uint32_t* lastState) {
  // Unaware, so the reader answers at once. Its outcome is not examined: on
  // failure the state of the last query stands.
  (void)pcsc::readerState(context, readerName, pcsc::kWaitForever, pcsc::kStateUnaware, lastState);
  return (*lastState & pcsc::kStatePresent) != 0;
}
