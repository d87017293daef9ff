// The FISC card application: the operations behind the page methods and the
// command-vector names. Each returns its outcome; the page's code and message
// are made of it where it leaves for the page.
#pragma once

#include <cstdint>

#include "card_outcome.h"

// Card data.
CardOutcome card_ReadBasicData();
CardOutcome card_ReadAuthInAcctNo();
bool card_CheckAccount(const char* field16);
bool card_CheckAccountValid(const char* account);

// Session key, MAC and login TAC.
bool card_put_nono(const char* indexText);
bool card_put_SessionKey(const char* text);
CardOutcome card_calcSessionKey();
char* card_SelfMAC(const char* text);  // new text from the browser's allocator
CardOutcome card_DoLoginTAC();
