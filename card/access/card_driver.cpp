// Establishing and releasing the PC/SC context.
#include "card_access.h"
#include "card_context.h"
#include "card_remembered_pin.h"
#include "pcsc_calls.h"

CardOutcome card_ConnectDriver() { return pcsc::establishContext(&cardContext.hContext1); }

CardOutcome card_DisconnectDriver() {
  pin::forget();
  // Nothing to release: the page sees 0 and ErrorInfo keeps what it held.
  if (cardContext.hContext1 == 0) return CardOutcome::success().silent();
  const CardOutcome outcome = pcsc::releaseContext(cardContext.hContext1);
  if (outcome.ok()) cardContext.hContext1 = 0;
  return outcome;
}
