// What a bank page should read from a virtual card, taken from its profile.
#pragma once

#include <string>
#include <vector>

#include "card_profile.h"

struct CardFacts {
  std::string cardNo;                      // identity as upper-case hex
  std::string issuer;                      // file 1001 record 1
  std::vector<std::string> accounts;       // slots 0..7: file 1001 records 3..10
  std::vector<std::string> payeeBanks;     // slots 0..7: file 1002 records 1..8
  std::vector<std::string> payeeAccounts;
};

CardFacts cardFacts(const vcard::CardProfile& profile);
