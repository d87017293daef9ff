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
// Is a card in the reader? Asked without waiting; *lastState carries the
// reader's state from one query to the next, and a failed query leaves it, and
// so the answer, as it was (0: no card). strError is left alone.
bool card_ReaderHasCard(CardReaderContext context, const char* readerName, uint32_t* lastState);
CardOutcome card_ConnectCard();
CardOutcome card_DisconnectCard();
CardOutcome card_CheckCardChange();
// An accepted type is a silent success: ErrorInfo keeps what it held.
CardOutcome card_SetReaderType(const char* type);
// Reader types 2 and 3 stand only on a reader that the setting pinpad_readers
// names (on any reader while it is unset): the reader of the connection, or
// ReaderName while there is none. Asked where the type is used, so the order
// in which the page sets ReaderName and ReaderType does not matter.
// Success, or kStatusBadReaderType.
CardOutcome card_CheckReaderType();

// One command/response exchange. Fields are hex text; Lc, Data and Le may be
// nullptr (absent). Success for 90 00 and 66 02; the card's status word for
// any other; the PC/SC code when the exchange itself failed.
CardOutcome TransmitCommand(const char* CLA, const char* INS, const char* P1, const char* P2,
                            const char* Lc, const char* Data, const char* Le);

// The data of the last response, its status word apart, holds at least
// this many bytes.
bool card_ResponseHolds(int bytes);
// The outcome of an answer too short for the fields cut from it at fixed
// offsets (0x80100013, the failed exchange's code; nothing is cut from it).
CardOutcome card_ShortAnswer();

// The component's version, "1,0,0,2".
const char* card_GetComVersion();
