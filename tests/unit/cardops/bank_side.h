// The bank's side of a session, computed here with OpenSSL: the key pool of
// the tests' settings, the key index, the session key encrypted under the
// master key, and the MAC the bank expects. Written apart from the code under
// test, so that a fault there cannot hide in both.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hex_bytes.h"
#include "settings.h"

namespace bank_side {

// AES-128-ECB without padding.
inline std::vector<uint8_t> aesEcb(const std::string& key, const std::string& data) {
  std::vector<uint8_t> out(data.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t*>(key.data()), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out.data(), &n, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(n + m));
  return out;
}

// The system's MAC: the text padded with '0' to whole blocks, the whole ciphertext as hex.
inline std::string mac(const std::string& key, std::string text) {
  if (text.size() % 16) text.append(16 - text.size() % 16, '0');
  return test_support::hexOf(aesEcb(key, text));
}

// The card's TAC over data: HMAC-SHA256 under its key, the first 8 bytes.
inline std::string cardTac(const std::vector<uint8_t>& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const uint8_t*>(data.data()),
       data.size(), out, &len);
  return test_support::hexOf(std::vector<uint8_t>(out, out + 8));
}

inline std::string pool() {
  std::string p;
  for (int i = 0; i < 1000; ++i) p += static_cast<char>('A' + (i * 7 + i / 26) % 26);
  return p;
}
inline std::string masterKeyOf(const std::vector<int>& indexes) {
  std::string key;
  for (int i : indexes) key += pool()[static_cast<std::size_t>(i)];
  return key;
}
inline std::string nonoOf(const std::vector<int>& indexes) {
  std::string text;
  char group[4];
  for (int i : indexes) {
    std::snprintf(group, sizeof group, "%03d", i);
    text += group;
  }
  return text;
}
inline std::string encryptedSessionKey(const std::string& master, const std::string& sessionKey) {
  return test_support::hexOf(aesEcb(master, sessionKey));
}

// Settings with this pool, the head "ATM" and the bank's domain, handed in
// for as long as this lives.
class Settings {
 public:
  Settings() {
    values_.key_pool = pool();
    values_.session_key_head = "ATM";
    values_.allow_domain = "bank.example";
    useSettings(&values_);
  }
  ~Settings() { useSettings(nullptr); }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  // Settings as a file of this text would give them.
  void use(const std::string& text) {
    values_ = card_parse_settings(text);
    useSettings(&values_);
  }

 private:
  ::Settings values_;
};

}  // namespace bank_side
