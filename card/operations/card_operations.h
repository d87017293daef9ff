// The FISC card application: the operations behind the page methods and the
// command-vector names. Each writes a CardStatus into *status and leaves its
// message in strError; the boolean result carries no meaning.
#pragma once

#include <cstdint>

// Card data.
bool card_ReadBasicData(int64_t* status);
bool card_ReadAuthInAcctNo(int64_t* status);
bool card_CheckAccount(const char* field16);
bool card_CheckAccountValid(const char* account);

// PIN.
bool card_VerifyPIN(const char* pin, int64_t* status);
bool card_ChangePIN(const char* oldPin, const char* newPin, int64_t* status);

// Session key, MAC and login TAC.
bool card_put_nono(const char* indexText);
bool card_put_SessionKey(const char* text);
int64_t card_calcSessionKey();
char* card_SelfMAC(const char* text);  // new text from the browser's allocator
bool card_DoLoginTAC(int64_t* status);

// Transactions.
bool card_DoInquiryTAC(const char* pin, int64_t* status);
bool card_DoInquiryTAC2(const char* pin, int64_t* status);
bool card_DoCheckTAC(const char* pin, int64_t* status);
bool card_DoTransferTAC(const char* pin, int64_t* status);
bool card_DoNBTransferTAC(const char* pin, int64_t* status);
bool card_DoPayTaxTAC(const char* pin, int64_t* status);
bool card_DoPayFeeTAC(const char* pin, int64_t* status);
bool card_DoPayMoneyTAC(const char* pin, int64_t* status);
bool card_GenTransferAccData(const char* pin, int64_t* status);

// TAC log, ATM code, activation, setup, application and input.
bool card_ReadTACLog(int64_t* status);
bool card_GetAtmCode(const char* a, const char* b, const char* c, int64_t* status);
bool card_DoActiveTAC(int64_t* status);
bool card_SetCardActive(int64_t* status);
bool card_SetPinActive(int64_t* status);
bool card_SetCardData(int64_t* status);
bool card_DoATMCardSetTAC(const char* text, int64_t* status);
bool card_DoApplyTAC(const char* a, const char* b, const char* c, const char* d, int64_t* status);
bool card_DoInput(int64_t* status);
