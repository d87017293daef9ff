// Reads file 1002: the pre-registered payee pairs (bank, account).
#include <cstdio>

#include "card_access.h"
#include "card_operations.h"
#include "card_read_data.h"

bool card_ReadAuthInAcctNo(int64_t* status) {
  for (auto& slot : cardContext.AuthInBankNo) slot.set("00000000");
  for (auto& slot : cardContext.AuthInAccountNo) slot.set("0000000000000000");
  cardContext.AuthInCount = 0;

  if (!card_ReadStep(status, "A4", "02", "00", "02", "1002", nullptr)) return true;

  int64_t count = 0;
  for (int record = 1; record <= 8; ++record) {
    char p1[3];
    std::snprintf(p1, sizeof p1, "%02X", record);
    if (!card_ReadStep(status, "B2", p1, "04", nullptr, nullptr, "00")) return true;
    const char* account = reinterpret_cast<const char*>(cardContext.RecvBuffer) + 10;
    if (!card_ResponseHasData() || !card_CheckAccount(account)) continue;
    // The bank number comes with its account, whatever it holds.
    cardContext.AuthInBankNo[record - 1].set(card_ResponseText(2, 8));
    cardContext.AuthInAccountNo[record - 1].set(card_ResponseText(10, 16));
    ++count;
  }

  cardContext.AuthInCount = count;
  *status = 0;
  return true;
}
