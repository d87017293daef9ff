/*
 * Gives the global card context its load-time values and wipes its secrets at reset and unload.
 * The account and bank slots start as zeros, not as empty text, so an unused slot cannot be
 * recognised by empty().
 */
#include "card_context.h"

#include <new>

CardContext::CardContext() {
  for (auto& slot : AccountNo) slot.set("0000000000000000");
  for (auto& slot : AuthInBankNo) slot.set("00000000");
  for (auto& slot : AuthInAccountNo) slot.set("0000000000000000");
  for (auto& slot : aAccountNo) slot.set("0000000000000000");
  for (auto& slot : aAuthInAccountNo) slot.set("0000000000000000");
}

CardContext::~CardContext() {
  SessionKey.wipe();
  ATM_MasterKey.wipe();
  Pin.wipe();
  PinCardNo.wipe();
}

CardContext cardContext;

void card_reset_context() {
  cardContext.SessionKey.wipe();
  cardContext.ATM_MasterKey.wipe();
  cardContext.Pin.wipe();
  cardContext.PinCardNo.wipe();
  // The temporary's constructor fills the zero slots again.
  cardContext = CardContext();
}
