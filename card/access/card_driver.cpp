// Establishing and releasing the PC/SC context.
#include <PCSC/winscard.h>

#include "card_access.h"
#include "card_context.h"
#include "card_remembered_pin.h"

CardOutcome card_ConnectDriver() {
  SCARDCONTEXT context = 0;
  const LONG rv = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context);
  cardContext.hContext1 = context;
  // 6 is the platform's "invalid handle" from the system layer, not a PC/SC code.
  if (rv == 6) return CardOutcome::program(kStatusNoContext);
  return CardOutcome::pcsc(rv);
}

CardOutcome card_DisconnectDriver() {
  card_ForgetPin();
  // Nothing to release: the page sees 0 and ErrorInfo keeps what it held.
  if (cardContext.hContext1 == 0) return CardOutcome::success().silent();
  const CardOutcome outcome = CardOutcome::pcsc(SCardReleaseContext(cardContext.hContext1));
  if (outcome.ok()) cardContext.hContext1 = 0;
  return outcome;
}
