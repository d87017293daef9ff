// Connecting to the card (and selecting the FISC application) and disconnecting.
#include <PCSC/winscard.h>

#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_remembered_pin.h"

namespace {

// Is the module's own handle still on the card it connected? Removed or reset
// (even if put back since), or unknown to the service, it is not.
bool heldCardIsGone() {
  DWORD state = 0;
  DWORD protocol = 0;
  DWORD nameLength = 0;
  DWORD atrLength = 0;
  const LONG rv = SCardStatus(cardContext.hCard1, nullptr, &nameLength, &state, &protocol, nullptr, &atrLength);
  if (rv == SCARD_S_SUCCESS) return (state & SCARD_PRESENT) == 0;
  return rv == static_cast<LONG>(SCARD_W_REMOVED_CARD) || rv == static_cast<LONG>(SCARD_W_RESET_CARD) ||
         rv == static_cast<LONG>(SCARD_E_INVALID_HANDLE) || rv == static_cast<LONG>(SCARD_E_NO_SMARTCARD) ||
         rv == static_cast<LONG>(SCARD_E_READER_UNAVAILABLE);
}

void forgetHandle() {
  cardContext.hCard1 = 0;
  cardContext.ConnectedReader.clear();
}

// Lets go of a handle no page can use any more, as DisconnectCard would. A
// handle the service no longer knows is simply forgotten.
CardOutcome releaseHeldCard() {
  const LONG rv = SCardDisconnect(cardContext.hCard1, SCARD_EJECT_CARD);
  if (rv != SCARD_S_SUCCESS && rv != static_cast<LONG>(SCARD_E_INVALID_HANDLE)) return CardOutcome::pcsc(rv);
  forgetHandle();
  return CardOutcome::success();
}

LONG connect(SCARDHANDLE* card, DWORD* protocol) {
  return SCardConnect(cardContext.hContext1, cardContext.ReaderName.c_str(), SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1,
                      card, protocol);
}

}  // namespace

CardOutcome card_ConnectCard() {
  card_ForgetPin();  // a new connection may reach another card
  if (cardContext.hContext1 == 0) return CardOutcome::program(kStatusNoContext);  // no ConnectDriver yet
  // A handle on another reader, or on a card that was pulled or reset, would
  // keep the reader locked with nothing the customer can do about it.
  if (cardContext.hCard1 != 0 &&
      (cardContext.ConnectedReader.view() != cardContext.ReaderName.view() || heldCardIsGone()))
    if (const CardOutcome released = releaseHeldCard(); !released.ok()) return released;
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  LONG rv = connect(&card, &protocol);
  // Pulled or reset between the check and the connect: the same case.
  if (rv == static_cast<LONG>(SCARD_E_SHARING_VIOLATION) && cardContext.hCard1 != 0 && heldCardIsGone()) {
    if (const CardOutcome released = releaseHeldCard(); !released.ok()) return released;
    rv = connect(&card, &protocol);
  }
  if (rv == static_cast<LONG>(SCARD_W_REMOVED_CARD)) return CardOutcome::program(kStatusNoCard);
  if (rv != SCARD_S_SUCCESS) return CardOutcome::pcsc(rv);
  cardContext.hCard1 = card;
  cardContext.ConnectedReader = cardContext.ReaderName;
  cardContext.card_Protocol = static_cast<int32_t>(protocol);
  return TransmitCommand(apdu::selectApplication()).outcome();
}

CardOutcome card_DisconnectCard() {
  card_ForgetPin();
  // Nothing to disconnect: the page sees 0 and ErrorInfo keeps what it held.
  if (cardContext.hCard1 == 0) return CardOutcome::success().silent();
  const CardOutcome outcome = CardOutcome::pcsc(SCardDisconnect(cardContext.hCard1, SCARD_EJECT_CARD));
  if (outcome.ok()) forgetHandle();
  return outcome;
}
