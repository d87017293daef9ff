// Small helpers shared by the card-data reads.
#pragma once

#include <cstdint>
#include <string_view>

#include "card_context.h"

// The response carries data (more than the status word).
inline bool card_ResponseHasData() { return cardContext.RecvLength > 2; }

// Bytes [from, from + length) of the last response as characters, ending at the first zero byte.
inline std::string_view card_ResponseText(int from, int length) {
  const char* start = reinterpret_cast<const char*>(cardContext.RecvBuffer) + from;
  int n = 0;
  while (n < length && start[n] != '\0') ++n;
  return {start, static_cast<std::size_t>(n)};
}
