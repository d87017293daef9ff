// Establishing and releasing the PC/SC context.
#include <PCSC/winscard.h>

#include "card_access.h"
#include "card_context.h"
#include "card_remembered_pin.h"

bool card_ConnectDriver(int64_t* status) {
  SCARDCONTEXT context = 0;
  const LONG rv = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context);
  cardContext.hContext1 = context;
  // 6 is the platform's "invalid handle" from the system layer, not a PC/SC code.
  *status = card_pcsc_stringify_error(rv == 6 ? kStatusNoContext : rv);
  return true;
}

bool card_DisconnectDriver(int64_t* status) {
  card_ForgetPin();
  if (cardContext.hContext1 == 0) {
    *status = 0;
    return true;
  }
  *status = card_pcsc_stringify_error(SCardReleaseContext(cardContext.hContext1));
  if (*status == 0) cardContext.hContext1 = 0;
  return true;
}
