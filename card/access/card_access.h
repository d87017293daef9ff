// The road to the card: PC/SC context, readers, presence, connection and the
// command exchange. Every operation writes a CardStatus into *status (after
// card_pcsc_stringify_error, so strError holds its message); the boolean
// result carries no meaning unless stated.
#pragma once

#include <cstdint>

#include "card_status.h"

bool card_ConnectDriver(int64_t* status);
bool card_DisconnectDriver(int64_t* status);
bool card_ListReadersName(int64_t* status);
// False when no usable reader name is set.
bool card_CheckCardInsert(int64_t* status);
// The PC/SC context as cardContext.hContext1 holds it.
using CardReaderContext = int64_t;
// Is a card in the reader? Asked without waiting; *lastState carries the
// reader's state from one query to the next, and a failed query leaves it, and
// so the answer, as it was (0: no card). strError is left alone.
bool card_ReaderHasCard(CardReaderContext context, const char* readerName, uint32_t* lastState);
bool card_ConnectCard(int64_t* status);
bool card_DisconnectCard(int64_t* status);
bool card_CheckCardChange(int64_t* status);
bool card_SetReaderType(const char* type, int64_t* status);
// Reader types 2 and 3 stand only on a reader that the setting pinpad_readers
// names (on any reader while it is unset): the reader of the connection, or
// ReaderName while there is none. Asked where the type is used, so the order
// in which the page sets ReaderName and ReaderType does not matter.
// kStatusBadReaderType or 0, unconverted.
int64_t card_CheckReaderType();

// One command/response exchange. Fields are hex text; Lc, Data and Le may be
// nullptr (absent). Returns 0 for 90 00 and 66 02, the converted code of any
// other status word, or the raw PC/SC code when the exchange itself failed.
int32_t TransmitCommand(const char* CLA, const char* INS, const char* P1, const char* P2,
                        const char* Lc, const char* Data, const char* Le);

// The data of the last response, its status word apart, holds at least
// this many bytes.
bool card_ResponseHolds(int bytes);
// The status of an answer too short for the fields cut from it at fixed
// offsets (0x80100013, the failed exchange's code; nothing is cut from it).
int64_t card_ShortAnswer();

// New text "1,0,0,2" from the browser's allocator.
char* card_GetComVersion();
