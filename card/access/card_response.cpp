// The shape of the last response: the reads cut fields at fixed offsets, and
// a field is never made of status bytes and the cleared buffer behind them.
#include <PCSC/pcsclite.h>

#include "card_access.h"
#include "card_context.h"

bool card_ResponseHolds(int bytes) { return cardContext.RecvLength - 2 >= bytes; }

int64_t card_ShortAnswer() { return card_pcsc_stringify_error(static_cast<int64_t>(SCARD_F_COMM_ERROR)); }
