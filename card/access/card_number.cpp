#include "card_number.h"

#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_remembered_pin.h"
#include "hex.h"

namespace {
constexpr int kIdentityBytes = 16;
}  // namespace

CardOutcome pcsc::readCardNumber(CardNumberText* number) {
  number->clear();
  const CardResponse response = TransmitCommand(apdu::readBinary(kIdentityBytes));
  if (!response.ok() || !response.hasData()) return response.outcome();
  if (!response.holds(kIdentityBytes)) return pcsc::shortAnswer();
  char hex[2 * kIdentityBytes + 1];
  hex::encode(response.data().data(), kIdentityBytes, hex);
  number->set(hex);
  pin::noteCardNumber(number->view());
  return response.outcome();
}
