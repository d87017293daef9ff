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
// Ends are exclusive: an account takes bytes 2 to 17, so a record with data needs at least 18.
constexpr int kAccountEnd = 2 + 16;

// The account field of a record, if it holds one.
bool accountIn(const CardResponse& record) {
  // Looks at 16 bytes from offset 2, so the caller must have passed the record through
  // records::reaches first.
  return record.hasData() && accounts::holdsAccount(reinterpret_cast<const char*>(record.data().data()) + 2);
}

}  // namespace

// Returns at the first step that fails. Fields stored by then stay in cardContext, so only a
// success means that they belong together.
CardOutcome card_ReadBasicData() {
  // An earlier card's accounts must never pass as this card's.
  for (auto& slot : cardContext.AccountNo) slot.set("0000000000000000");
  cardContext.AccountCount = 0;

  if (const CardOutcome selected = records::select(kFileCardData); !selected.ok()) return selected;

  const CardResponse issuer = records::read(kIssuerRecord);
  if (!issuer.ok()) return issuer.outcome();
  if (const CardOutcome whole = records::reaches(issuer, kIssuerEnd); !whole.ok()) return whole;
  if (issuer.hasData()) cardContext.IssuerBankNo.set(issuer.text(2, 8));

  const CardResponse remark = records::read(kRemarkRecord);
  if (!remark.ok()) return remark.outcome();
  if (const CardOutcome whole = records::reaches(remark, kRemarkEnd); !whole.ok()) return whole;
  if (remark.hasData()) {
    // 30 bytes give 60 hex digits, plus one place for the terminator.
    char hex[61];
    hex::encode(remark.data().data() + 2, 30, hex);
    cardContext.CardRemark.set(hex);
  }

  int64_t count = 0;
  for (int record = kFirstAccountRecord; record <= kLastAccountRecord; ++record) {
    const CardResponse account = records::read(record);
    if (!account.ok()) return account.outcome();
    if (const CardOutcome whole = records::reaches(account, kAccountEnd); !whole.ok()) return whole;
    if (!accountIn(account)) continue;
    // The slot follows the record number, not the count: record 3 fills slot 0 and record 10 slot
    // 7. With accounts in records 3 and 5 only, slot 1 keeps its zeros and the count is 2, so the
    // count is no bound for the slots in use.
    cardContext.AccountNo[record - kFirstAccountRecord].set(account.text(2, 16));
    if (record == kFirstAccountRecord) cardContext.MasterAccountNo = cardContext.AccountNo[0];
    ++count;
  }

  CardNumberText number;
  if (const CardOutcome read = pcsc::readCardNumber(&number); !read.ok()) return read;
  if (!number.empty()) cardContext.CardNo.set(number.view());

  // Stored last, so a read that failed on the way leaves 0 here even if some slots are already
  // filled.
  cardContext.AccountCount = count;
  return CardOutcome::success();
}
