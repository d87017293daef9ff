// The PIN block of VERIFY and WRITE RECORD: the PIN's characters, then 'F',
// up to 16 hex digits, as the 8 bytes they make. It holds a secret: wiped
// when it goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class PinBlock {
 public:
  static constexpr std::size_t kDigits = 16;
  static constexpr std::size_t kBytes = kDigits / 2;

  PinBlock() { bytes_.fill(0xFF); }
  ~PinBlock() { wipe(); }
  PinBlock(const PinBlock&) = delete;
  PinBlock& operator=(const PinBlock&) = delete;

  // False, and the block left all F, when the PIN has more than 16
  // characters. nullptr reads as "". A PIN of other characters than
  // upper-case hex digits makes no bytes the card can take: the block is
  // then not usable, and a command built from it is refused unsent.
  bool build(const char* pin);
  bool usable() const { return usable_; }
  std::span<const uint8_t, kBytes> bytes() const { return bytes_; }
  void wipe();

  static bool fits(const char* pin);

 private:
  std::array<uint8_t, kBytes> bytes_;
  bool usable_ = true;
};
