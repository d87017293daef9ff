// The road to the card: PC/SC context, readers, presence, connection and the
// command exchange. Every operation returns its outcome; the status table
// turns it into the page's code and message where it leaves for the page.
#pragma once

#include <cstdint>

#include "card_outcome.h"
#include "card_status.h"

CardOutcome card_ConnectDriver();
CardOutcome card_DisconnectDriver();
CardOutcome card_ListReadersName();
CardOutcome card_CheckCardInsert();
// The PC/SC context as cardContext.hContext1 holds it.
using CardReaderContext = int64_t;
namespace pcsc {

// Is a card in the reader? Asked without waiting; *lastState carries the
// reader's state from one query to the next, and a failed query leaves it, and
// so the answer, as it was (0: no card). strError is left alone.
bool readerHasCard(CardReaderContext context, const char* readerName, uint32_t* lastState);

}  // namespace pcsc
CardOutcome card_ConnectCard();
CardOutcome card_DisconnectCard();
CardOutcome card_CheckCardChange();
// An accepted type is a silent success: ErrorInfo keeps what it held.
CardOutcome card_SetReaderType(const char* type);

// The component's version, "1,0,0,2".
const char* card_GetComVersion();
