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
namespace accounts {
// A 16-byte field holds an account (not wholly one filler).
bool holdsAccount(const char* field16);
// An account is one of the card's own (any account on the issuer 95100000).
bool isCardsOwn(const char* account);
}  // namespace accounts

// Session key, MAC and login TAC.
bool card_put_nono(const char* indexText);
bool card_put_SessionKey(const char* text);
// The session-key step. On success, *sessionCipher holds the session key's
// schedule, for the MACs of the operation that ran it; on any other outcome
// it holds no key.
namespace mac {
CardOutcome sessionKey(CRijndael* sessionCipher);
// The MAC of text under key, as hex; none without a key or for a text of
// more than 10224 characters.
std::optional<std::string> selfMac(CRijndael& key, const char* text);
}  // namespace mac
CardOutcome card_DoLoginTAC();
