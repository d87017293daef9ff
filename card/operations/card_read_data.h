// The steps the card-data reads share: select a file, read a record of it,
// look at the response.
#pragma once

#include <cstdint>
#include <string_view>

#include "card_access.h"
#include "card_context.h"

// The response carries data (more than the status word).
inline bool card_ResponseHasData() { return cardContext.RecvLength > 2; }

// A response with data holds the bytes [0, end) the read cuts from it; when
// it does not, the short answer's outcome, and the read ends. A response
// without data is an empty record, not a short one.
inline CardOutcome card_DataReaches(int end) {
  if (!card_ResponseHasData() || card_ResponseHolds(end)) return CardOutcome::success();
  return card_ShortAnswer();
}

// Bytes [from, from + length) of the last response as characters, ending at the first zero byte.
inline std::string_view card_ResponseText(int from, int length) {
  const char* start = reinterpret_cast<const char*>(cardContext.RecvBuffer) + from;
  int n = 0;
  while (n < length && start[n] != '\0') ++n;
  return {start, static_cast<std::size_t>(n)};
}

// SELECT of an elementary file of the card application, by its 4 hex digits ("1001").
CardOutcome card_SelectFile(const char* fileId);
// READ RECORD number record (1 to 255) of the selected file. The record's
// bytes are in RecvBuffer on success.
CardOutcome card_ReadRecord(int record);
