// Small helpers shared by the card-data reads.
#pragma once

#include <cstdint>
#include <string_view>

#include "card_access.h"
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

// One exchange of a read, through the status conversion; false ends the read.
inline bool card_ReadStep(int64_t* status, const char* INS, const char* P1, const char* P2, const char* Lc,
                          const char* Data, const char* Le) {
  *status = card_pcsc_stringify_error(TransmitCommand("00", INS, P1, P2, Lc, Data, Le));
  return *status == 0;
}
