#include "card_remembered_pin.h"

#include "card_context.h"

namespace {
bool anythingProved() {
  return !cardContext.Pin.empty() || cardContext.onceverifypin || cardContext.tworeadernoverifypin;
}
}  // namespace

void pin::remember(const char* pin) {
  cardContext.Pin.wipe();
  cardContext.PinCardNo.wipe();
  if (!pin || !*pin) return;
  cardContext.Pin.set(pin);
  // Bound at the next read of the number: the connection cannot reach
  // another card before it ends, and its end forgets the PIN.
}

void pin::noteCardNumber(std::string_view number) {
  if (!anythingProved() || number.empty()) return;
  if (cardContext.PinCardNo.empty())
    cardContext.PinCardNo.set(number);
  else if (!(cardContext.PinCardNo == number))
    pin::forget();
}

const char* pin::remembered(std::string_view cardNo) {
  if (cardContext.Pin.empty() || cardContext.PinCardNo.empty() || cardNo.empty()) return nullptr;
  return cardContext.PinCardNo == cardNo ? cardContext.Pin.c_str() : nullptr;
}

void pin::forget() {
  cardContext.Pin.wipe();
  cardContext.PinCardNo.wipe();
  cardContext.onceverifypin = false;
  cardContext.tworeadernoverifypin = false;
}
