#include "card_number.h"

#include "card_access.h"
#include "card_context.h"
#include "card_remembered_pin.h"
#include "hex_text.h"

namespace {
constexpr int kIdentityBytes = 16;
}  // namespace

int64_t card_ReadCardNumber(CardNumberText* number) {
  number->clear();
  const int64_t status = card_pcsc_stringify_error(TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10"));
  if (status != kStatusSuccess || cardContext.RecvLength <= 2) return status;
  if (!card_ResponseHolds(kIdentityBytes)) return card_ShortAnswer();
  char hex[2 * kIdentityBytes + 1];
  card_EncodeHex(cardContext.RecvBuffer, kIdentityBytes, hex);
  number->set(hex);
  card_NoteCardNumber(number->view());
  return status;
}
