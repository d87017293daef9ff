// Reads file 1001 (issuer, remark, own accounts) and the card number.
#include "card_access.h"
#include "card_number.h"
#include "card_operations.h"
#include "card_read_data.h"
#include "hex_text.h"

namespace {

constexpr int kIssuerRecord = 1;
constexpr int kRemarkRecord = 2;
constexpr int kFirstAccountRecord = 3;
constexpr int kLastAccountRecord = 10;
// Where each record's field ends: two header bytes, then the field.
constexpr int kIssuerEnd = 2 + 8;
constexpr int kRemarkEnd = 2 + 30;
constexpr int kAccountEnd = 2 + 16;

// The account field of a record in the response, if it holds one.
bool accountInResponse(const char* field) { return card_ResponseHasData() && card_CheckAccount(field); }

}  // namespace

bool card_ReadBasicData(int64_t* status) {
  // An earlier card's accounts must never pass as this card's.
  for (auto& slot : cardContext.AccountNo) slot.set("0000000000000000");
  cardContext.AccountCount = 0;

  if (!card_SelectFile("1001", status)) return true;

  if (!card_ReadRecord(kIssuerRecord, status) || !card_DataReaches(kIssuerEnd, status)) return true;
  if (card_ResponseHasData()) cardContext.IssuerBankNo.set(card_ResponseText(2, 8));

  if (!card_ReadRecord(kRemarkRecord, status) || !card_DataReaches(kRemarkEnd, status)) return true;
  if (card_ResponseHasData()) {
    char remark[61];
    card_EncodeHex(cardContext.RecvBuffer + 2, 30, remark);
    cardContext.CardRemark.set(remark);
  }

  int64_t count = 0;
  for (int record = kFirstAccountRecord; record <= kLastAccountRecord; ++record) {
    if (!card_ReadRecord(record, status) || !card_DataReaches(kAccountEnd, status)) return true;
    const char* field = reinterpret_cast<const char*>(cardContext.RecvBuffer) + 2;
    if (!accountInResponse(field)) continue;
    cardContext.AccountNo[record - kFirstAccountRecord].set(card_ResponseText(2, 16));
    if (record == kFirstAccountRecord) cardContext.MasterAccountNo = cardContext.AccountNo[0];
    ++count;
  }

  CardNumberText number;
  *status = card_ReadCardNumber(&number);
  if (*status != kStatusSuccess) return true;
  if (!number.empty()) cardContext.CardNo.set(number.view());

  cardContext.AccountCount = count;
  *status = kStatusSuccess;
  return true;
}
