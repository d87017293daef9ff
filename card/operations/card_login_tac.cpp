// The login TAC: the MAC of the card number, its accounts and the session key.
#include <PCSC/winscard.h>

#include "Rijndael.h"
#include "browser_memory.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_status.h"

bool card_DoLoginTAC(int64_t* status) {
  CRijndael sessionCipher;
  *status = card_pcsc_stringify_error(card_calcSessionKey(&sessionCipher));
  if (*status != 0) return true;
  card_ReadBasicData(status);
  if (*status != 0) return true;

  FixedText<1024> text;
  text.append(cardContext.CardNo.view());
  for (const auto& account : cardContext.AccountNo) text.append(account.view());
  text.append(cardContext.SessionKey.view());
  char* mac = card_SelfMAC(sessionCipher, text.c_str());
  text.wipe();
  if (!mac) {
    *status = card_pcsc_stringify_error(static_cast<int64_t>(SCARD_E_NO_MEMORY));
    return true;
  }
  cardContext.SessionTAC.set_cut(mac);
  NPN_MemFree(mac);
  *status = card_pcsc_stringify_error(0);
  return true;
}
