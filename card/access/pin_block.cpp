/*
 * Builds the block in two steps, text padded to 16 digits and then decoded; build's result speaks
 * for the length alone, usable() for the digits.
 */
#include "pin_block.h"

#include <cstring>

#include "hex.h"
#include "secure_wipe.h"

bool PinBlock::fits(const char* pin) { return !pin || std::strlen(pin) <= kDigits; }

bool PinBlock::build(const char* pin) {
  bytes_.fill(0xFF);
  usable_ = true;
  if (!fits(pin)) return false;
  char digits[kDigits + 1];
  // "1234" becomes 1234FFFFFFFFFFFF, hence the bytes 12 34 and six FF.
  std::memset(digits, 'F', kDigits);
  digits[kDigits] = '\0';
  if (pin) std::memcpy(digits, pin, std::strlen(pin));
  usable_ = hex::isHexText(digits, static_cast<int>(kBytes));
  if (usable_) hex::decode(digits, bytes_.data(), static_cast<int>(kBytes));
  wipe::secureWipe(digits, sizeof digits);
  return true;
}

void PinBlock::wipe() { wipe::secureWipe(bytes_.data(), bytes_.size()); }
