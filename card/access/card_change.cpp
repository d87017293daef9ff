// Has another card been put in since the card number was read?
#include <string_view>

#include "card_access.h"
#include "card_context.h"
#include "hex_text.h"

bool card_CheckCardChange(int64_t* status) {
  *status = card_pcsc_stringify_error(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10"));
  if (*status != 0) return true;
  if (cardContext.RecvLength > 2) {
    char identity[33];
    card_EncodeHex(cardContext.RecvBuffer, 16, identity);
    if (cardContext.CardNo.empty()) cardContext.CardNo.set(identity);
    if (!(cardContext.CardNo == std::string_view(identity))) {
      cardContext.CardChange = true;
      *status = kStatusSuccess;
      return true;
    }
  }
  cardContext.CardChange = false;
  *status = kStatusSuccess;
  return true;
}
