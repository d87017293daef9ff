// A command typed as hex text, for tests and benchmarks that speak to the card
// by hand: fields are 2 hex digits; Lc, Data and Le may be nullptr (absent).
// Text that is not such hex makes a malformed command, refused unsent.
#pragma once

#include "card_commands.h"

CardResponse TransmitCommand(const char* CLA, const char* INS, const char* P1, const char* P2, const char* Lc,
                             const char* Data, const char* Le);
