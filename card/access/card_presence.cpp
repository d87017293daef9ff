// Is there a card in the chosen reader?
#include <PCSC/winscard.h>

#include "card_access.h"
#include "card_context.h"

bool card_CheckCardInsert(int64_t* status) {
  if (cardContext.ReaderName.size() < 2) {
    *status = card_pcsc_stringify_error(kStatusBadReaderName);
    return false;
  }
  Text255 name = cardContext.ReaderName;
  SCARD_READERSTATE state{};
  state.szReader = name.c_str();
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  *status = card_pcsc_stringify_error(SCardGetStatusChange(cardContext.hContext1, 1000, &state, 1));
  if (*status == 0) cardContext.ReaderInsert = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
  return true;
}
