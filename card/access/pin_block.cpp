/*
 * Lays the PIN over a block already filled with 'F', so no separate padding step is needed.
 */
#include "pin_block.h"

#include <cstring>

#include "secure_wipe.h"

bool PinBlock::fits(const char* pin) { return !pin || std::strlen(pin) <= kDigits; }

void PinBlock::fillF() {
  std::memset(text_, 'F', kDigits);
  text_[kDigits] = '\0';
}

bool PinBlock::build(const char* pin) {
  fillF();
  if (!fits(pin)) return false;
  // The PIN's own zero is not copied: "1234" gives 1234FFFFFFFFFFFF.
  if (pin) std::memcpy(text_, pin, std::strlen(pin));
  return true;
}

void PinBlock::wipe() { secure_wipe(text_, sizeof text_); }
