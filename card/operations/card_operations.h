// The FISC card application: the operations behind the page methods and the
// command-vector names. Each returns its outcome; the page's code and message
// are made of it where it leaves for the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "card_outcome.h"

class CRijndael;

// Card data.
CardOutcome card_ReadBasicData();
CardOutcome card_ReadAuthInAcctNo();
bool card_CheckAccount(const char* field16);
bool card_CheckAccountValid(const char* account);

// Session key, MAC and login TAC.
bool card_put_nono(const char* indexText);
bool card_put_SessionKey(const char* text);
// The session-key step. On success, *sessionCipher holds the session key's
// schedule, for the MACs of the operation that ran it; on any other outcome
// it holds no key.
CardOutcome card_calcSessionKey(CRijndael* sessionCipher);
// The MAC of text under key, as hex; none without a key or for a text of
// more than 10224 characters.
std::optional<std::string> card_SelfMAC(CRijndael& key, const char* text);
CardOutcome card_DoLoginTAC();
