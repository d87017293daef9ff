#include "card_verify.h"

#include "card_commands.h"
#include "card_status.h"
#include "pin_block.h"

namespace pin {

CardResponse verifyWithBlock(const char* pin) {
  PinBlock block;
  if (!block.build(pin)) return CardResponse(CardOutcome::program(kStatusPinTooLong));
  return TransmitCommand(apdu::verify(block));
}

}  // namespace pin
