// The card's log of its recent TACs: file 1080, ten records taken whole.
#include <PCSC/pcsclite.h>

#include "card_access.h"
#include "card_context.h"
#include "card_read_data.h"
#include "card_setup.h"
#include "hex_text.h"

namespace {

constexpr int kLogRecords = 10;
// Two hex digits a byte: a log field takes records of up to 127 bytes.
constexpr int kLongestRecord = static_cast<int>(Text256::capacity / 2);

}  // namespace

bool card_ReadTACLog(int64_t* status) {
  if (!cardContext.onceverifypin) {
    *status = card_pcsc_stringify_error(kStatusPinNotVerified);
    return true;
  }
  if (!card_SelectFile("1080", status)) return true;
  for (int record = 1; record <= kLogRecords; ++record) {
    if (!card_ReadRecord(record, status)) return true;
    if (!card_ResponseHasData()) continue;  // an empty record keeps its field
    const int length = cardContext.RecvLength - 2;
    if (length > kLongestRecord) {
      // Never a cut record passed off as the card's: the read ends here.
      *status = card_pcsc_stringify_error(static_cast<int64_t>(SCARD_E_INSUFFICIENT_BUFFER));
      return true;
    }
    char hex[2 * kLongestRecord + 1];
    card_EncodeHex(cardContext.RecvBuffer, length, hex);
    cardContext.TACLog[record - 1].set(hex);
  }
  *status = kStatusSuccess;
  return true;
}
