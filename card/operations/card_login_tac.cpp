// The login TAC: the MAC of the card number, its accounts and the session key.
#include "Rijndael.h"
#include "browser_memory.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_status.h"

CardOutcome card_DoLoginTAC() {
  CRijndael sessionCipher;
  if (const CardOutcome key = card_calcSessionKey(&sessionCipher); !key.ok()) return key;
  if (const CardOutcome read = card_ReadBasicData(); !read.ok()) return read;

  // The MAC depends on this order: card number, each account slot in array order, session key,
  // with no separators.
  FixedText<1024> text;
  text.append(cardContext.CardNo.view());
  for (const auto& account : cardContext.AccountNo) text.append(account.view());
  text.append(cardContext.SessionKey.view());
  char* mac = card_SelfMAC(sessionCipher, text.c_str());
  // Wiped before mac is tested, so the session key's copy is cleared on the failure path as well.
  text.wipe();
  if (!mac) return CardOutcome::pcsc(PcscCode::NoMemory);
  cardContext.SessionTAC.set_cut(mac);
  NPN_MemFree(mac);
  return CardOutcome::success();
}
