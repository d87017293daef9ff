// The session-key MAC of a text into a result field. The MAC is twice the
// padded length in hex, so a field of 254 or 255 characters takes texts of up
// to 112: a longer text is refused whole, never cut and never overflowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "card_operations.h"
#include "card_outcome.h"
#include "fixed_text.h"

// What a text whose MAC would not fit gets:
// "The data buffer for returned data is too small for the returned data. (80100008)"
inline constexpr CardOutcome kMacDoesNotFit = CardOutcome::pcsc(PcscCode::InsufficientBuffer);

namespace mac {

template <std::size_t N>
constexpr bool fits(const FixedText<N>&, std::size_t length) {
  return 2 * ((length + 15) / 16 * 16) <= FixedText<N>::capacity;
}

// field = MAC of text under key; success, or why nothing was written.
template <std::size_t N>
CardOutcome put(FixedText<N>& field, CRijndael& key, const char* text) {
  if (!fits(field, std::strlen(text))) return kMacDoesNotFit;
  const std::optional<std::string> made = selfMac(key, text);
  if (!made) return CardOutcome::pcsc(PcscCode::NoMemory);  // no key: the session-key step came first
  field.set(*made);
  return CardOutcome::success();
}

}  // namespace mac
