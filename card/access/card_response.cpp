// The shape of the last response: the reads cut fields at fixed offsets, and
// a field is never made of status bytes and the cleared buffer behind them.
#include "card_access.h"
#include "card_context.h"

bool card_ResponseHolds(int bytes) { return cardContext.RecvLength - 2 >= bytes; }

CardOutcome card_ShortAnswer() { return CardOutcome::pcsc(PcscCode::CommError); }
