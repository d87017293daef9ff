// Connecting to the card (and selecting the FISC application) and disconnecting.
#include <PCSC/winscard.h>

#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_remembered_pin.h"

CardOutcome card_ConnectCard() {
  card_ForgetPin();  // a new connection may reach another card
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  const LONG rv = SCardConnect(cardContext.hContext1, cardContext.ReaderName.c_str(),
                               SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1, &card, &protocol);
  if (rv == static_cast<LONG>(SCARD_W_REMOVED_CARD)) return CardOutcome::program(kStatusNoCard);
  if (rv != SCARD_S_SUCCESS) return CardOutcome::pcsc(rv);
  cardContext.hCard1 = card;
  cardContext.ConnectedReader = cardContext.ReaderName;
  cardContext.card_Protocol = static_cast<int32_t>(protocol);
  return TransmitCommand(apdu::selectApplication());
}

CardOutcome card_DisconnectCard() {
  card_ForgetPin();
  // Nothing to disconnect: the page sees 0 and ErrorInfo keeps what it held.
  if (cardContext.hCard1 == 0) return CardOutcome::success().silent();
  const CardOutcome outcome = CardOutcome::pcsc(SCardDisconnect(cardContext.hCard1, SCARD_EJECT_CARD));
  if (outcome.ok()) {
    cardContext.hCard1 = 0;
    cardContext.ConnectedReader.clear();
  }
  return outcome;
}
