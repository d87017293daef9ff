// The login TAC: the MAC of the card number, its accounts and the session key.
#include "Rijndael.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_status.h"

CardOutcome card_DoLoginTAC() {
  CRijndael sessionCipher;
  if (const CardOutcome key = mac::sessionKey(&sessionCipher); !key.ok()) return key;
  if (const CardOutcome read = card_ReadBasicData(); !read.ok()) return read;

  FixedText<1024> text;
  text.append(cardContext.CardNo.view());
  for (const auto& account : cardContext.AccountNo) text.append(account.view());
  text.append(cardContext.SessionKey.view());
  const std::optional<std::string> mac = mac::selfMac(sessionCipher, text.c_str());
  text.wipe();
  if (!mac) return CardOutcome::pcsc(PcscCode::NoMemory);  // no key: the session-key step came first
  cardContext.SessionTAC.set_cut(*mac);
  return CardOutcome::success();
}
