// The operations after the transactions: the card's TAC log, the ATM code,
// card activation and setup, the application confirmation and the on-screen
// input. Each returns its outcome.
#pragma once

#include "card_outcome.h"

// TAC log and ATM code.
CardOutcome card_ReadTACLog();
CardOutcome card_GetAtmCode(const char* first, const char* second, const char* third);

// Card activation and card setup.
CardOutcome card_DoActiveTAC();
CardOutcome card_SetCardActive();
CardOutcome card_SetPinActive();
CardOutcome card_SetCardData();

// Application confirmation and on-screen input, sealed with the session-key MAC.
CardOutcome card_DoApplyTAC(const char* first, const char* labels, const char* values, const char* fourth);
CardOutcome card_DoInput();
