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

  if (const CardOutcome selected = records::select(kFilePayees); !selected.ok()) return selected;

  int64_t count = 0;
  for (int record = 1; record <= kPayeeRecords; ++record) {
    const CardResponse pair = records::read(record);
    if (!pair.ok()) return pair.outcome();
    if (const CardOutcome whole = records::reaches(pair, kPairEnd); !whole.ok()) return whole;
    if (!pair.hasData() || !accounts::holdsAccount(reinterpret_cast<const char*>(pair.data().data()) + 10)) continue;
    // The bank number comes with its account, whatever it holds.
    cardContext.AuthInBankNo[record - 1].set(pair.text(2, 8));
    cardContext.AuthInAccountNo[record - 1].set(pair.text(10, 16));
    ++count;
  }

  cardContext.AuthInCount = count;
  return CardOutcome::success();
}
