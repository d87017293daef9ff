// Reads file 1001 (issuer, remark, own accounts) and the card number.
#include "card_access.h"
#include "card_commands.h"
#include "card_number.h"
#include "card_operations.h"
#include "card_read_data.h"
#include "hex.h"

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

CardOutcome card_ReadBasicData() {
  // An earlier card's accounts must never pass as this card's.
  for (auto& slot : cardContext.AccountNo) slot.set("0000000000000000");
  cardContext.AccountCount = 0;

  if (const CardOutcome selected = card_SelectFile(kFileCardData); !selected.ok()) return selected;

  if (const CardOutcome read = card_ReadRecord(kIssuerRecord); !read.ok()) return read;
  if (const CardOutcome whole = card_DataReaches(kIssuerEnd); !whole.ok()) return whole;
  if (card_ResponseHasData()) cardContext.IssuerBankNo.set(card_ResponseText(2, 8));

  if (const CardOutcome read = card_ReadRecord(kRemarkRecord); !read.ok()) return read;
  if (const CardOutcome whole = card_DataReaches(kRemarkEnd); !whole.ok()) return whole;
  if (card_ResponseHasData()) {
    char remark[61];
    hex::encode(cardContext.RecvBuffer + 2, 30, remark);
    cardContext.CardRemark.set(remark);
  }

  int64_t count = 0;
  for (int record = kFirstAccountRecord; record <= kLastAccountRecord; ++record) {
    if (const CardOutcome read = card_ReadRecord(record); !read.ok()) return read;
    if (const CardOutcome whole = card_DataReaches(kAccountEnd); !whole.ok()) return whole;
    const char* field = reinterpret_cast<const char*>(cardContext.RecvBuffer) + 2;
    if (!accountInResponse(field)) continue;
    cardContext.AccountNo[record - kFirstAccountRecord].set(card_ResponseText(2, 16));
    if (record == kFirstAccountRecord) cardContext.MasterAccountNo = cardContext.AccountNo[0];
    ++count;
  }

  CardNumberText number;
  if (const CardOutcome read = card_ReadCardNumber(&number); !read.ok()) return read;
  if (!number.empty()) cardContext.CardNo.set(number.view());

  cardContext.AccountCount = count;
  return CardOutcome::success();
}
