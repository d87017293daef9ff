// Has another card been put in since the card number was read?
#include "card_access.h"
#include "card_context.h"
#include "card_number.h"

CardOutcome card_CheckCardChange() {
  CardNumberText identity;
  const CardOutcome read = pcsc::readCardNumber(&identity);
  if (!read.ok()) return read;
  if (!identity.empty()) {
    if (cardContext.CardNo.empty()) cardContext.CardNo.set(identity.view());
    if (!(cardContext.CardNo == identity.view())) {
      cardContext.CardChange = true;
      return CardOutcome::success();
    }
  }
  cardContext.CardChange = false;
  return CardOutcome::success();
}
