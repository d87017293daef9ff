// The operations after the transactions: the card's TAC log, the ATM code,
// card activation and setup, the application confirmation and the on-screen
// input. Each writes a CardStatus into *status and leaves its message in
// strError; the boolean result carries no meaning.
#pragma once

#include <cstdint>

// TAC log and ATM code.
bool card_ReadTACLog(int64_t* status);
bool card_GetAtmCode(const char* first, const char* second, const char* third, int64_t* status);

// Card activation and card setup.
bool card_DoActiveTAC(int64_t* status);
bool card_SetCardActive(int64_t* status);
bool card_SetPinActive(int64_t* status);
bool card_SetCardData(int64_t* status);

// Application confirmation and on-screen input, sealed with the session-key MAC.
bool card_DoApplyTAC(const char* first, const char* labels, const char* values, const char* fourth,
                     int64_t* status);
bool card_DoInput(int64_t* status);
