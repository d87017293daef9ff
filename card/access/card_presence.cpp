// Is there a card in the chosen reader?
#include "card_access.h"
#include "card_context.h"
#include "pcsc_calls.h"

CardOutcome card_CheckCardInsert() {
  if (cardContext.ReaderName.size() < 2) return CardOutcome::program(kStatusBadReaderName);
  if (cardContext.hContext1 == 0) return CardOutcome::program(kStatusNoContext);  // no ConnectDriver yet
  const Text255 name = cardContext.ReaderName;
  uint32_t state = 0;
  const CardOutcome outcome = pcsc::readerState(cardContext.hContext1, name.c_str(), 1000, pcsc::kStateUnaware, &state);
  if (outcome.ok()) cardContext.ReaderInsert = (state & pcsc::kStatePresent) != 0;
  return outcome;
}
