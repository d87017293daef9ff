// The key index and the encrypted session key from the bank's server, and the
// step that turns them into the session key's schedule.
#include <cctype>
#include <cstring>
#include <string_view>

#include "Rijndael.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_status.h"
#include "hex_text.h"
#include "secure_wipe.h"
#include "settings.h"

namespace {

// Passed as the chain to every key set-up here; ECB does not use it.
constexpr char kMasterChain[17] = "0000000000000000";

// A group of three characters read as a decimal number: blanks skipped, an
// optional sign, digits up to the first other character; no digits reads 0.
// False for a negative number, which has no pool character.
bool readGroup(const char* group, int* index) {
  int i = 0;
  while (i < 3 && std::isspace(static_cast<unsigned char>(group[i]))) ++i;
  bool negative = false;
  if (i < 3 && (group[i] == '+' || group[i] == '-')) negative = group[i++] == '-';
  int value = 0;
  bool digits = false;
  while (i < 3 && std::isdigit(static_cast<unsigned char>(group[i]))) {
    value = value * 10 + (group[i++] - '0');
    digits = true;
  }
  if (negative && digits && value != 0) return false;
  *index = value;
  return true;
}

}  // namespace

bool card_put_nono(const char* indexText) {
  if (!indexText) return false;
  const std::size_t length = std::strlen(indexText);
  if (length > 48) return false;
  const auto& pool = card_settings().key_pool;
  if (!pool) return false;

  char text[48] = {};  // positions beyond the text read as zero bytes
  std::memcpy(text, indexText, length);
  char key[17] = {};
  bool ok = true;
  for (int group = 0; group < 16 && ok; ++group) {
    int index = 0;
    ok = readGroup(text + 3 * group, &index) && index >= 0 && index < static_cast<int>(pool->size());
    if (ok) key[group] = (*pool)[static_cast<std::size_t>(index)];
  }
  if (ok) cardContext.ATM_MasterKey.set(std::string_view(key, 16));
  secure_wipe(text, sizeof text);
  secure_wipe(key, sizeof key);
  return ok;
}

bool card_put_SessionKey(const char* text) {
  const std::string_view value = text ? text : "";
  if (value.size() < 200) cardContext.EncryptedSessionKey.set(value);
  return true;
}

CardOutcome card_calcSessionKey(CRijndael* sessionCipher) {
  sessionCipher->WipeKey();
  const Settings& settings = card_settings();
  // Without the deployment's key material the server cannot be proved.
  if (!settings.key_pool || !settings.session_key_head) return CardOutcome::program(kStatusNotBanksServer);
  // Nor without a master key from an accepted nono (the pool's characters
  // are printable, so a set key has 16): a session key made under sixteen
  // zero bytes, which anyone can make, would pass.
  if (cardContext.ATM_MasterKey.size() != 16) return CardOutcome::program(kStatusNotBanksServer);

  if (cardContext.EncryptedSessionKey.size() != 32) return CardOutcome::program(kStatusBadSessionKey);
  uint8_t encrypted[16];
  ACSII2BYTE(cardContext.EncryptedSessionKey.c_str(), encrypted, 16);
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
  secure_wipe(plain, sizeof plain);
  secure_wipe(encrypted, sizeof encrypted);
  return CardOutcome::program(result);
}
