#include "card_number.h"

#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_remembered_pin.h"
#include "hex.h"

namespace {
constexpr int kIdentityBytes = 16;
}  // namespace

CardOutcome card_ReadCardNumber(CardNumberText* number) {
  number->clear();
  const CardOutcome outcome = TransmitCommand(apdu::readBinary(kIdentityBytes));
  if (!outcome.ok() || cardContext.RecvLength <= 2) return outcome;
  if (!card_ResponseHolds(kIdentityBytes)) return card_ShortAnswer();
  char hex[2 * kIdentityBytes + 1];
  hex::encode(cardContext.RecvBuffer, kIdentityBytes, hex);
  number->set(hex);
  card_NoteCardNumber(number->view());
  return outcome;
}
