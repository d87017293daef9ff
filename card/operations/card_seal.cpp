#include "card_seal.h"

#include "browser_memory.h"
#include "card_context.h"
#include "card_operations.h"

bool card_SealTAC() {
  char* account = card_SelfMAC(cardContext.AccountNo_.c_str());
  char* tac = card_SelfMAC(cardContext.TAC.c_str());
  char* session = card_SelfMAC(cardContext.SessionKey.c_str());
  const bool ok = account && tac && session;
  if (ok) {
    cardContext.EncOutAccountNo.set_cut(account);
    cardContext.EncTAC.set_cut(tac);
    cardContext.SessionTAC.set_cut(session);
  }
  NPN_MemFree(account);
  NPN_MemFree(tac);
  NPN_MemFree(session);
  return ok;
}
