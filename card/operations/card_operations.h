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

// Session key, MAC and login TAC.
bool card_put_nono(const char* indexText);
bool card_put_SessionKey(const char* text);
int64_t card_calcSessionKey();
char* card_SelfMAC(const char* text);  // new text from the browser's allocator
bool card_DoLoginTAC(int64_t* status);

