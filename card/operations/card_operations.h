// The FISC card application: the operations behind the page methods and the
// command-vector names. Each writes a CardStatus into *status and leaves its
// message in strError; the boolean result carries no meaning.
#pragma once

#include <cstdint>

class CRijndael;

// Card data.
bool card_ReadBasicData(int64_t* status);
bool card_ReadAuthInAcctNo(int64_t* status);
bool card_CheckAccount(const char* field16);
bool card_CheckAccountValid(const char* account);

// Session key, MAC and login TAC.
bool card_put_nono(const char* indexText);
bool card_put_SessionKey(const char* text);
// The session-key step. On 0, *sessionCipher holds the session key's
// schedule, for the MACs of the operation that ran it; on any other code it
// holds no key.
int64_t card_calcSessionKey(CRijndael* sessionCipher);
// The MAC of text under key; new text from the browser's allocator.
char* card_SelfMAC(CRijndael& key, const char* text);
bool card_DoLoginTAC(int64_t* status);

