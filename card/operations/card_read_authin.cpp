// Reads file 1002: the pre-registered payee pairs (bank, account).
#include "card_access.h"
#include "card_commands.h"
#include "card_operations.h"
#include "card_read_data.h"

namespace {
constexpr int kPayeeRecords = 8;
constexpr int kPairEnd = 2 + 8 + 16;  // two header bytes, the bank, the account
}  // namespace

CardOutcome card_ReadAuthInAcctNo() {
  for (auto& slot : cardContext.AuthInBankNo) slot.set("00000000");
  for (auto& slot : cardContext.AuthInAccountNo) slot.set("0000000000000000");
  cardContext.AuthInCount = 0;

  if (const CardOutcome selected = card_SelectFile(kFilePayees); !selected.ok()) return selected;

  int64_t count = 0;
  for (int record = 1; record <= kPayeeRecords; ++record) {
    if (const CardOutcome read = card_ReadRecord(record); !read.ok()) return read;
    if (const CardOutcome whole = card_DataReaches(kPairEnd); !whole.ok()) return whole;
    const char* account = reinterpret_cast<const char*>(cardContext.RecvBuffer) + 10;
    if (!card_ResponseHasData() || !card_CheckAccount(account)) continue;
    // The bank number comes with its account, whatever it holds.
    cardContext.AuthInBankNo[record - 1].set(card_ResponseText(2, 8));
    cardContext.AuthInAccountNo[record - 1].set(card_ResponseText(10, 16));
    ++count;
  }

  cardContext.AuthInCount = count;
  return CardOutcome::success();
}
