/*
 * Stores the reader type the page asks for and checks it against the reader in play only when
 * asked. A refused type leaves the stored one in force.
 */
#include "card_access.h"
#include "card_context.h"
#include "settings.h"

CardOutcome card_SetReaderType(const char* type) {
  // Evaluated left to right, so null stops at the first test and an empty text before type[1] is
  // read; "12" fails on the last.
  if (type && type[0] >= '1' && type[0] <= '3' && type[1] == '\0') {
    cardContext.ReaderType = type[0] - '0';
    return CardOutcome::success().silent();
  }
  return CardOutcome::program(kStatusBadReaderType);
}

CardOutcome card_CheckReaderType() {
  const int32_t type = cardContext.ReaderType;
  if (type != 2 && type != 3) return CardOutcome::success();
  // The reader the card is connected on, not a name the page wrote since.
  const Text255& reader = cardContext.hCard1 != 0 ? cardContext.ConnectedReader : cardContext.ReaderName;
  if (card_settings_pinpad_reader(card_settings(), reader.view())) return CardOutcome::success();
  return CardOutcome::program(kStatusBadReaderType);
}
