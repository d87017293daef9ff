#include "card_reader_check.h"

#include "card_context.h"
#include "card_status.h"
#include "settings.h"

CardOutcome pad::checkReaderType() {
  const int32_t type = cardContext.ReaderType;
  if (type != 2 && type != 3) return CardOutcome::success();
  // The reader the card is connected on, not a name the page wrote since.
  const Text255& reader = cardContext.hCard1 != 0 ? cardContext.ConnectedReader : cardContext.ReaderName;
  if (conf::isPinPadReader(conf::current(), reader.view())) return CardOutcome::success();
  return CardOutcome::program(kStatusBadReaderType);
}
