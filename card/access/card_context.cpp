#include "card_context.h"

PageInputs::PageInputs() {
  for (auto& slot : aAccountNo) slot.set("0000000000000000");
  for (auto& slot : aAuthInAccountNo) slot.set("0000000000000000");
}

CardReadings::CardReadings() {
  for (auto& slot : AccountNo) slot.set("0000000000000000");
  for (auto& slot : AuthInBankNo) slot.set("00000000");
  for (auto& slot : AuthInAccountNo) slot.set("0000000000000000");
}

void CardSecrets::wipeSecrets() {
  for (FixedText<256>* secret : {&Key, &aPIN, &SessionKey, &ATM_MasterKey, &Pin, &PinCardNo}) secret->wipe();
  onceverifypin = false;
  tworeadernoverifypin = false;
}

void CardContext::reset() {
  static_cast<CardConnection&>(*this) = CardConnection();
  static_cast<PageInputs&>(*this) = PageInputs();
  static_cast<CardReadings&>(*this) = CardReadings();
  static_cast<CardResults&>(*this) = CardResults();
  wipeSecrets();
}

CardContext cardContext;
