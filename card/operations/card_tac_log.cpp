// The card's log of its recent TACs: file 1080, ten records taken whole.
#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_read_data.h"
#include "card_setup.h"
#include "hex.h"

namespace {

constexpr int kLogRecords = 10;
// Two hex digits a byte: a log field takes records of up to 127 bytes.
constexpr int kLongestRecord = static_cast<int>(Text256::capacity / 2);

}  // namespace

CardOutcome card_ReadTACLog() {
  if (!cardContext.onceverifypin) return CardOutcome::program(kStatusPinNotVerified);
  if (const CardOutcome selected = records::select(kFileTacLog); !selected.ok()) return selected;
  for (int record = 1; record <= kLogRecords; ++record) {
    const CardResponse entry = records::read(record);
    if (!entry.ok()) return entry.outcome();
    if (!entry.hasData()) continue;  // an empty record keeps its field
    const int length = static_cast<int>(entry.data().size());
    // Never a cut record passed off as the card's: the read ends here.
    if (length > kLongestRecord) return CardOutcome::pcsc(PcscCode::InsufficientBuffer);
    char hex[2 * kLongestRecord + 1];
    hex::encode(entry.data().data(), length, hex);
    cardContext.TACLog[record - 1].set(hex);
  }
  return CardOutcome::success();
}
