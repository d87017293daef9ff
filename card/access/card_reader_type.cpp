#include <cstring>

#include "card_access.h"
#include "card_context.h"
#include "settings.h"

bool card_SetReaderType(const char* type, int64_t* status) {
  // An accepted type leaves the caller's status (and strError) as they are.
  if (type && type[0] >= '1' && type[0] <= '3' && type[1] == '\0') {
    cardContext.ReaderType = type[0] - '0';
    return true;
  }
  *status = card_pcsc_stringify_error(kStatusBadReaderType);
  return true;
}

int64_t card_CheckReaderType() {
  const int32_t type = cardContext.ReaderType;
  if (type != 2 && type != 3) return kStatusSuccess;
  // The reader the card is connected on, not a name the page wrote since.
  const Text255& reader = cardContext.hCard1 != 0 ? cardContext.ConnectedReader : cardContext.ReaderName;
  return card_settings_pinpad_reader(card_settings(), reader.view()) ? kStatusSuccess : kStatusBadReaderType;
}
