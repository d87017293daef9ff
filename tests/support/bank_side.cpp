/*
 * Derives keys, session texts and check values from one fixed pool of letters. The same indexes
 * pick the master key's letters and are spelled out as the key index text, and makeSession
 * encrypts head plus tail under that key. Both the session key and the MAC go through aesEcb. A
 * Settings object hands in the same pool, so key indexes mean the same on both sides while it
 * lives.
 */
#include "bank_side.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

#include "hex_bytes.h"

namespace bank_side {

std::vector<uint8_t> aesEcb(const std::string& key16, const std::string& blocks) {
  if (key16.size() != 16 || blocks.size() % 16 != 0) throw std::invalid_argument("aesEcb");
  // One spare block, since OpenSSL may ask for that much room; the resize below cuts it off.
  std::vector<uint8_t> out(blocks.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, tail = 0;
  const bool ok = ctx != nullptr &&
                  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                                     reinterpret_cast<const unsigned char*>(key16.data()), nullptr) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  EVP_EncryptUpdate(ctx, out.data(), &n, reinterpret_cast<const unsigned char*>(blocks.data()),
                                    static_cast<int>(blocks.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx, out.data() + n, &tail) == 1;
  // Freed before the throw, so a failure does not leak it; a null context is accepted.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("AES-128-ECB failed");
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

std::string mac(const std::string& key16, const std::string& text) {
  std::string padded = text;
  // Pads with the character '0', not a zero byte: 20 characters get 12 more, 16 get none.
  if (padded.size() % 16) padded.append(16 - padded.size() % 16, '0');
  return test_support::hexOf(aesEcb(key16, padded));
}

std::string cardTac(const std::vector<uint8_t>& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const uint8_t*>(data.data()),
       data.size(), out, &len);
  return test_support::hexOf(std::vector<uint8_t>(out, out + 8));
}

std::string pool() {
  std::string p;
  // The i / 26 shifts each run of 26 letters by one; without it the pool would repeat every 26.
  // Index 0 gives 'A', 26 gives 'B'.
  for (int i = 0; i < 1000; ++i) p += static_cast<char>('A' + (i * 7 + i / 26) % 26);
  return p;
}

std::string masterKeyOf(std::span<const int> indexes) {
  const std::string all = pool();
  std::string key;
  for (int i : indexes) key += all.at(static_cast<std::size_t>(i));
  return key;
}

std::string nonoOf(std::span<const int> indexes) {
  // Each index as three digits, zero-filled.
  std::string text;
  for (int i : indexes) {
    const std::string digits = std::to_string(i);
    // 7 becomes "007", so every index below 1000 takes three places.
    text += std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
  }
  return text;
}

std::string encryptedSessionKey(const std::string& master, const std::string& sessionKey) {
  return test_support::hexOf(aesEcb(master, sessionKey));
}

Session makeSession(std::span<const int> indexes, const std::string& head, const std::string& tail13) {
  Session s;
  s.nono = nonoOf(indexes);
  s.sessionKey = head + tail13;
  s.encryptedKey = encryptedSessionKey(masterKeyOf(indexes), s.sessionKey);
  return s;
}

Settings::Settings() {
  values_.key_pool = pool();
  values_.session_key_head = "ATM";
  values_.allow_domain = "bank.example";
  useSettings(&values_);
}

// Withdrawn before values_ is destroyed.
Settings::~Settings() { useSettings(nullptr); }

void Settings::use(const std::string& text) {
  // Replaces the whole object, so the constructor's values do not carry over.
  values_ = card_parse_settings(text);
  useSettings(&values_);
}

}  // namespace bank_side
