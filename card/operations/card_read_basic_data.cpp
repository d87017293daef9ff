// Reads file 1001 (issuer, remark, own accounts) and the card number.
#include <cstdio>

#include "card_access.h"
#include "card_operations.h"
#include "card_read_data.h"
#include "hex_text.h"

namespace {

// The account field of a record in the response, if it holds one.
bool accountInResponse(const char* field) { return card_ResponseHasData() && card_CheckAccount(field); }

}  // namespace

bool card_ReadBasicData(int64_t* status) {
  // An earlier card's accounts must never pass as this card's.
  for (auto& slot : cardContext.AccountNo) slot.set("0000000000000000");
  cardContext.AccountCount = 0;

  if (!card_ReadStep(status, "A4", "02", "00", "02", "1001", nullptr)) return true;

  if (!card_ReadStep(status, "B2", "01", "04", nullptr, nullptr, "00")) return true;
  if (card_ResponseHasData()) cardContext.IssuerBankNo.set(card_ResponseText(2, 8));

  if (!card_ReadStep(status, "B2", "02", "04", nullptr, nullptr, "00")) return true;
  if (card_ResponseHasData()) {
    char remark[61];
    card_EncodeHex(cardContext.RecvBuffer + 2, 30, remark);
    cardContext.CardRemark.set(remark);
  }

  int64_t count = 0;
  for (int record = 3; record <= 10; ++record) {
    char p1[3];
    std::snprintf(p1, sizeof p1, "%02X", record);
    if (!card_ReadStep(status, "B2", p1, "04", nullptr, nullptr, "00")) return true;
    const char* field = reinterpret_cast<const char*>(cardContext.RecvBuffer) + 2;
    if (!accountInResponse(field)) continue;
    cardContext.AccountNo[record - 3].set(card_ResponseText(2, 16));
    if (record == 3) cardContext.MasterAccountNo = cardContext.AccountNo[0];
    ++count;
  }

  if (!card_ReadStep(status, "B0", "00", "00", nullptr, nullptr, "10")) return true;
  if (card_ResponseHasData()) {
    char number[33];
    card_EncodeHex(cardContext.RecvBuffer, 16, number);
    cardContext.CardNo.set(number);
  }

  cardContext.AccountCount = count;
  *status = 0;
  return true;
}
