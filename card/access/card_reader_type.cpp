#include "card_access.h"
#include "card_context.h"

CardOutcome card_SetReaderType(const char* type) {
  // Evaluated left to right, so null stops at the first test and an empty text before type[1] is
  // read; "12" fails on the last.
  if (type && type[0] >= '1' && type[0] <= '3' && type[1] == '\0') {
    cardContext.ReaderType = type[0] - '0';
    return CardOutcome::success().silent();
  }
  return CardOutcome::program(kStatusBadReaderType);
}
