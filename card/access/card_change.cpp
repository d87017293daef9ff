// Has another card been put in since the card number was read?
#include "card_access.h"
#include "card_context.h"
#include "card_number.h"

bool card_CheckCardChange(int64_t* status) {
  CardNumberText identity;
  *status = card_ReadCardNumber(&identity);
  if (*status != kStatusSuccess) return true;
  if (!identity.empty()) {
    if (cardContext.CardNo.empty()) cardContext.CardNo.set(identity.view());
    if (!(cardContext.CardNo == identity.view())) {
      cardContext.CardChange = true;
      *status = kStatusSuccess;
      return true;
    }
  }
  cardContext.CardChange = false;
  *status = kStatusSuccess;
  return true;
}
