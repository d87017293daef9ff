// The PIN block of VERIFY and WRITE RECORD: the PIN's characters, then 'F'
// up to 16 hex digits (8 bytes). It holds a secret: wipe it after use.
#pragma once

#include <cstddef>

class PinBlock {
 public:
  static constexpr std::size_t kDigits = 16;

  PinBlock() { fillF(); }
  ~PinBlock() { wipe(); }
  PinBlock(const PinBlock&) = delete;
  PinBlock& operator=(const PinBlock&) = delete;

  // False, and the block left all 'F', when the PIN has more than 16
  // characters: nothing is written past the block. nullptr reads as "".
  bool build(const char* pin);
  const char* hex() const { return text_; }
  void wipe();

  static bool fits(const char* pin);

 private:
  void fillF();
  char text_[kDigits + 1];
};
