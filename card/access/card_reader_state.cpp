// The presence query of the dialogs' card watch: a reader's present state,
// asked without waiting. It reports nothing in strError: the watch has no
// error of its own to show.
#include <PCSC/winscard.h>

#include "card_access.h"

bool card_ReaderHasCard(CardReaderContext context, const char* readerName, uint32_t* lastState) {
  SCARD_READERSTATE state{};
  state.szReader = readerName;
  state.pvUserData = nullptr;
  state.dwCurrentState = SCARD_STATE_UNAWARE;  // so the reader answers at once
  state.dwEventState = *lastState;
  // Its status is not examined: on failure the state of the last query stands.
  (void)SCardGetStatusChange(static_cast<SCARDCONTEXT>(context), INFINITE, &state, 1);
  *lastState = static_cast<uint32_t>(state.dwEventState);
  return (state.dwEventState & SCARD_STATE_PRESENT) != 0;
}
