/*
 * Computes the bank server's values with OpenSSL: a key pool, an encrypted session key and a MAC.
 * makeSession picks the master key's characters out of the pool, while selfMac is given its key.
 * Both rely on ecbEncrypt, which takes whole 16-byte blocks and adds no padding of its own, and
 * turn its output into upper-case hex.
 */
#include "bank_server.h"

#include <openssl/evp.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bank {
namespace {

std::string toHex(const unsigned char* data, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::vector<unsigned char> ecbEncrypt(const std::string& key16, const std::string& blocks) {
  if (key16.size() != 16 || blocks.size() % 16 != 0) throw std::invalid_argument("ecbEncrypt");
  std::vector<unsigned char> out(blocks.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, tail = 0;
  // The chain stops at the first failing step, so the context is freed in one place before
  // anything is thrown; freeing a null context does nothing.
  const bool ok = ctx != nullptr &&
                  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                                     reinterpret_cast<const unsigned char*>(key16.data()), nullptr) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  EVP_EncryptUpdate(ctx, out.data(), &n, reinterpret_cast<const unsigned char*>(blocks.data()),
                                    static_cast<int>(blocks.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx, out.data() + n, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("AES-128-ECB failed");
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

}  // namespace

std::string testKeyPool() {
  std::string pool;
  unsigned state = 12345;
  while (pool.size() < 1000) {
    // Unsigned arithmetic wraps by definition, so the sequence repeats on every run. The character
    // comes from the upper bits because the low bits of such a generator have short cycles.
    state = state * 1103515245u + 12345u;
    pool += static_cast<char>('!' + (state >> 16) % 94);  // '!' .. '~'
  }
  return pool;
}

Session makeSession(const std::string& pool, const int (&indexes)[16], const std::string& head,
                    const std::string& tail13) {
  Session s;
  std::string master;
  for (int i : indexes) {
    char group[8];
    std::snprintf(group, sizeof group, "%03d", i);
    // Index 17 becomes "017", which keeps each group at three digits. An index beyond the pool
    // makes at() throw.
    s.nono += group;
    master += pool.at(static_cast<size_t>(i));
  }
  s.sessionKey = head + tail13;
  const auto encrypted = ecbEncrypt(master, s.sessionKey);
  s.encryptedKey = toHex(encrypted.data(), encrypted.size());
  return s;
}

std::string selfMac(const std::string& key16, const std::string& text) {
  std::string padded = text;
  // A text of 20 characters gets 12 '0' characters; one of 32 gets none.
  if (padded.size() % 16 != 0) padded.append(16 - padded.size() % 16, '0');
  if (padded.empty()) return {};
  const auto mac = ecbEncrypt(key16, padded);
  return toHex(mac.data(), mac.size());
}

}  // namespace bank
