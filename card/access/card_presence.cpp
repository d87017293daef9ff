// Is there a card in the chosen reader?
#include <PCSC/winscard.h>

#include "card_access.h"
#include "card_context.h"

CardOutcome card_CheckCardInsert() {
  if (cardContext.ReaderName.size() < 2) return CardOutcome::program(kStatusBadReaderName);
  if (cardContext.hContext1 == 0) return CardOutcome::program(kStatusNoContext);  // no ConnectDriver yet
  Text255 name = cardContext.ReaderName;
  SCARD_READERSTATE state{};
  state.szReader = name.c_str();
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  const CardOutcome outcome = CardOutcome::pcsc(SCardGetStatusChange(cardContext.hContext1, 1000, &state, 1));
  if (outcome.ok()) cardContext.ReaderInsert = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
  return outcome;
}
