/*
 * Recomputes the values of a card session on the bank's side and compares them with what was sent.
 * Random draws give the key index and the session key; the index picks the master key out of the
 * pool, and that key encrypts the session key. The check functions rebuild each sealed text, run
 * it through mac() and collect the names of values that differ. mac() and encryptedSessionKey()
 * both rest on aesEcb(), which throws on sizes it cannot take, so a session key of the wrong
 * length raises an exception instead of a mismatch.
 */
#include "bank_checks.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "hex.h"
#include "secure_wipe.h"

namespace bank_side {

namespace {

constexpr std::size_t kPoolSize = 1000;
constexpr std::size_t kIndexDigits = 48;
constexpr std::size_t kKeySize = 16;

// getrandom() may deliver fewer bytes than asked or be interrupted by a signal, hence the loop. On
// false the buffer may be partly filled and must not be used.
bool randomBytes(uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// A uniform number below bound (at most 65536), by rejection.
bool randomBelow(unsigned bound, unsigned* out) {
  // For bound 1000, 65536 % 1000 is 536, so the limit is 65000 and draws from 65000 up are thrown
  // away. Each result then has exactly 65 draws behind it; without this, 0 to 535 would have 66.
  const unsigned limit = 65536 - 65536 % bound;
  for (;;) {
    uint8_t two[2];
    if (!randomBytes(two, 2)) return false;
    const unsigned v = static_cast<unsigned>(two[0]) << 8 | two[1];
    if (v < limit) {
      *out = v % bound;
      return true;
    }
  }
}

std::string upperHex(const std::vector<uint8_t>& bytes) { return hex::text(bytes.data(), bytes.size()); }

// The comparison is exact, so hex digits in the wrong case count as a mismatch.
void expect(Mismatches* out, const char* name, const std::string& got, const std::string& want) {
  if (got != want) out->push_back(name);
}

}  // namespace

std::vector<uint8_t> aesEcb(const std::string& key16, const std::string& blocks) {
  if (key16.size() != kKeySize || blocks.size() % 16 != 0) throw std::invalid_argument("aesEcb");
  // One spare block is room for EncryptFinal; with padding off it adds nothing, and the resize
  // below cuts the spare away.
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
  // Freed before the throw so that a failure does not leak the context; OpenSSL accepts null here.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("AES-128-ECB failed");
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

std::string mac(const std::string& key16, const std::string& text) {
  std::string padded = text;
  // A text of 20 characters gets 12 zeros, making 32 bytes and 64 hex digits. A text that already
  // fills its blocks gets none.
  if (padded.size() % 16) padded.append(16 - padded.size() % 16, '0');
  return upperHex(aesEcb(key16, padded));
}

std::string cardTac(const std::vector<uint8_t>& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const uint8_t*>(data.data()),
       data.size(), out, &len);
  // Eight of the 32 digest bytes are kept, which makes 16 hex digits.
  return upperHex(std::vector<uint8_t>(out, out + 8));
}

std::string nonoOf(std::span<const int> indexes) {
  std::string text;
  for (int i : indexes) {
    const std::string digits = std::to_string(i);
    // 7 becomes "007" and 42 becomes "042". The indexes must lie in 0 to 999, since a longer
    // number would shift all the digits after it.
    text += std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
  }
  return text;
}

std::string drawIndex() {
  int indexes[16];
  for (int& i : indexes) {
    unsigned v = 0;
    if (!randomBelow(kPoolSize, &v)) return {};
    i = static_cast<int>(v);
  }
  return nonoOf(indexes);
}

std::optional<std::string> masterKey(const std::string& pool, const std::string& nono, std::string* why) {
  if (pool.size() != kPoolSize) {
    *why = "the key pool has " + std::to_string(pool.size()) + " characters, not 1000";
    return std::nullopt;
  }
  // These two checks keep the lookup below within bounds: three digits are at most 999, and the
  // pool has 1000 characters. An index starting "007042" takes pool[7] and then pool[42].
  if (nono.size() != kIndexDigits || nono.find_first_not_of("0123456789") != std::string::npos) {
    *why = "the key index must be 48 digits (sixteen pool indexes of three digits)";
    return std::nullopt;
  }
  std::string key;
  for (std::size_t at = 0; at < kIndexDigits; at += 3)
    key += pool[static_cast<std::size_t>(std::stoi(nono.substr(at, 3)))];
  return key;
}

std::string drawSessionKey(const std::string& head) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string key = head;
  while (key.size() < kKeySize) {
    unsigned v = 0;
    // The "- 1" leaves out the closing NUL, so v picks one of 62 characters. A failed draw returns
    // an empty string, not a shorter key.
    if (!randomBelow(sizeof kAlphabet - 1, &v)) return {};
    key += kAlphabet[v];
  }
  return key;
}

std::string encryptedSessionKey(const std::string& master, const std::string& sessionKey) {
  // A 16-character key is one block, hence 32 digits; the master key must also have 16 characters.
  return upperHex(aesEcb(master, sessionKey));
}

std::string loginText(const Login& login) {
  std::string text = login.cardNo;
  // The text has eight slots however many accounts there are: with two, six slots are filled with
  // zeros. Entries after the eighth are ignored.
  for (std::size_t slot = 0; slot < 8; ++slot)
    text += slot < login.accounts.size() ? login.accounts[slot] : std::string(16, '0');
  return text + login.sessionKey;
}

Mismatches checkLogin(const Login& login) {
  Mismatches out;
  std::string text = loginText(login);
  expect(&out, "SessionTAC", login.sessionTac, mac(login.sessionKey, text));
  // The text ends with the session key, so it is wiped after its last use.
  wipe::secureWipe(text.data(), text.size());
  return out;
}

Mismatches checkTransaction(const Sealed& sealed) {
  Mismatches out;
  // The session key serves as both key and text here.
  expect(&out, "SessionTAC", sealed.sessionTac, mac(sealed.sessionKey, sealed.sessionKey));
  expect(&out, "EncOutAccountNo", sealed.encOutAccountNo, mac(sealed.sessionKey, sealed.accountNo));
  // Without an EncTAC the comparison is skipped, and its absence is not reported as a mismatch.
  if (sealed.encTac) expect(&out, "EncTAC", *sealed.encTac, mac(sealed.sessionKey, sealed.tac));
  return out;
}

Mismatches checkApply(const std::string& sessionKey, const std::string& values, const std::string& tac) {
  Mismatches out;
  expect(&out, "TAC", tac, mac(sessionKey, values));
  return out;
}

}  // namespace bank_side
