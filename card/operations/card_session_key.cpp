// The key index and the encrypted session key from the bank's server, and the
// step that turns them into the session key's schedule.
#include <cstring>
#include <string_view>

#include "Rijndael.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_status.h"
#include "hex.h"
#include "secure_wipe.h"
#include "settings.h"

namespace {

// Passed as the chain to every key set-up here; ECB does not use it.
constexpr char kMasterChain[17] = "0000000000000000";

// What the bank's server must send: sixteen pool positions, three ASCII
// digits each, naming at least this many distinct positions. A key of few
// distinct characters could be guessed character by character through the
// session-key check; a random draw of 16 from 1000 has fewer than 12
// distinct with odds of about 2.8 in 100 million.
constexpr std::size_t kIndexDigits = 48;
constexpr int kMinDistinctPositions = 12;

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool card_put_nono(const char* indexText) {
  // Any text but a well-formed index leaves no master key, as at load: the
  // next session-key use answers 5034 with nothing sent.
  cardContext.ATM_MasterKey.wipe();
  if (!indexText) return false;
  const auto& pool = conf::current().key_pool;
  if (!pool || pool->size() < 1000) return false;
  std::size_t length = 0;
  while (length <= kIndexDigits && indexText[length] != '\0') {
    if (!isAsciiDigit(indexText[length])) return false;
    ++length;
  }
  if (length != kIndexDigits) return false;

  char key[17] = {};
  bool named[1000] = {};
  int distinct = 0;
  for (std::size_t group = 0; group < 16; ++group) {
    const char* digits = indexText + 3 * group;
    const int index = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    if (!named[index]) ++distinct;
    named[index] = true;
    key[group] = (*pool)[static_cast<std::size_t>(index)];
  }
  const bool ok = distinct >= kMinDistinctPositions;
  if (ok) cardContext.ATM_MasterKey.set(std::string_view(key, 16));
  wipe::secureWipe(key, sizeof key);
  wipe::secureWipe(named, sizeof named);
  return ok;
}

bool card_put_SessionKey(const char* text) {
  const std::string_view value = text ? text : "";
  if (value.size() < 200) cardContext.EncryptedSessionKey.set(value);
  return true;
}

CardOutcome mac::sessionKey(CRijndael* sessionCipher) {
  sessionCipher->WipeKey();
  const conf::Settings& settings = conf::current();
  // Without the deployment's key material the server cannot be proved.
  if (!settings.key_pool || !settings.session_key_head) return CardOutcome::program(kStatusNotBanksServer);
  // Nor without a master key from an accepted nono (the pool's characters
  // are printable, so a set key has 16): a session key made under sixteen
  // zero bytes, which anyone can make, would pass.
  if (cardContext.ATM_MasterKey.size() != 16) return CardOutcome::program(kStatusNotBanksServer);

  if (cardContext.EncryptedSessionKey.size() != 32) return CardOutcome::program(kStatusBadSessionKey);
  uint8_t encrypted[16];
  hex::decode(cardContext.EncryptedSessionKey.c_str(), encrypted, 16);
  char plain[17] = {};
  {
    CRijndael master(cardContext.ATM_MasterKey.c_str(), kMasterChain, 16, 16);
    master.Decrypt(reinterpret_cast<const char*>(encrypted), plain, 16, RijndaelECB);
  }

  int64_t result = kStatusSuccess;
  if (std::memcmp(plain, settings.session_key_head->data(), 3) != 0) {
    result = kStatusNotBanksServer;
  } else {
    cardContext.SessionKey.set(std::string_view(plain, std::strlen(plain)));
    if (cardContext.SessionKey.size() != 16)
      result = kStatusBadSessionKey;
    else
      sessionCipher->MakeKey(cardContext.SessionKey.c_str(), kMasterChain, 16, 16);
  }
  wipe::secureWipe(plain, sizeof plain);
  wipe::secureWipe(encrypted, sizeof encrypted);
  return CardOutcome::program(result);
}
