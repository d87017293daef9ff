// Connecting to the card (and selecting the FISC application) and disconnecting.
#include <PCSC/winscard.h>

#include "card_access.h"
#include "card_context.h"
#include "card_remembered_pin.h"

bool card_ConnectCard(int64_t* status) {
  card_ForgetPin();  // a new connection may reach another card
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  const LONG rv = SCardConnect(cardContext.hContext1, cardContext.ReaderName.c_str(),
                               SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1, &card, &protocol);
  if (rv == static_cast<LONG>(SCARD_W_REMOVED_CARD)) {
    *status = card_pcsc_stringify_error(kStatusNoCard);  // "Fisc card is not inserted. (5013)"
    return true;
  }
  *status = card_pcsc_stringify_error(rv);
  if (*status != 0) return true;
  cardContext.hCard1 = card;
  cardContext.ConnectedReader = cardContext.ReaderName;
  cardContext.card_Protocol = static_cast<int32_t>(protocol);

  *status = card_pcsc_stringify_error(TransmitCommand("00", "A4", "04", "00", "08", "A000000172950001", "00"));
  return true;
}

bool card_DisconnectCard(int64_t* status) {
  card_ForgetPin();
  if (cardContext.hCard1 == 0) {
    *status = 0;
    return true;
  }
  *status = card_pcsc_stringify_error(SCardDisconnect(cardContext.hCard1, SCARD_EJECT_CARD));
  if (*status == 0) {
    cardContext.hCard1 = 0;
    cardContext.ConnectedReader.clear();
  }
  return true;
}
