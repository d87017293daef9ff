// The bank server's side of a card session, written once: the key index it
// draws, the master key the pool and the index give, the session key it
// wraps, and the checks of what the page sends back sealed under that
// session key. The kit's command line, its JavaScript helper, the demo and
// our own tests all use this copy. Computed with OpenSSL, apart from the
// module's own cipher, so that a fault there cannot hide in both.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bank_side {

// AES-128-ECB without padding; blocks must be whole 16-byte blocks.
std::vector<uint8_t> aesEcb(const std::string& key16, const std::string& blocks);

// The system's MAC: the text padded with '0' to whole blocks, the whole
// ciphertext as upper-case hex (empty for the empty text).
std::string mac(const std::string& key16, const std::string& text);

// The virtual card's TAC over data: HMAC-SHA256 under its key, the first 8
// bytes as hex. A real card's TAC is checked by its issuer, not here.
std::string cardTac(const std::vector<uint8_t>& key, const std::string& data);

// The key index text (48 digits) naming sixteen pool indexes, three digits each.
std::string nonoOf(std::span<const int> indexes);
// A fresh key index: sixteen indexes 000 to 999, uniform, from the system's
// strong random source. Empty when that source fails.
std::string drawIndex();
// The master key: the pool's character at each index, in order. Refuses
// (with *why) a pool that is not 1000 characters or an index that is not 48 digits.
std::optional<std::string> masterKey(const std::string& pool, const std::string& nono, std::string* why);

// A fresh session key: the three-character head and 13 random letters and digits.
std::string drawSessionKey(const std::string& head);
// The session key encrypted under the master key: 32 upper-case hex digits.
std::string encryptedSessionKey(const std::string& master, const std::string& sessionKey);

// What a check found: the names of the values that do not match, in the
// order checked; empty when all do.
using Mismatches = std::vector<std::string>;

// The login TAC: SessionTAC is the MAC of CardNo, AccountNo0 .. AccountNo7
// (a slot the card leaves empty reads as sixteen '0') and the session key.
struct Login {
  std::string sessionKey;
  std::string cardNo;
  std::vector<std::string> accounts;  // AccountNo0 onwards, at most 8
  std::string sessionTac;
};
// The text the login TAC seals.
std::string loginText(const Login& login);
Mismatches checkLogin(const Login& login);

// What every TAC transaction seals: SessionTAC (the session key), then
// EncOutAccountNo (the payer's account), then EncTAC (the card's TAC) when
// the reader of the answer has it: pages never see EncTAC.
struct Sealed {
  std::string sessionKey;
  std::string accountNo;
  std::string tac;
  std::string sessionTac;
  std::string encOutAccountNo;
  std::optional<std::string> encTac;
};
Mismatches checkTransaction(const Sealed& sealed);

// The application (DoApplyTAC): its TAC is the MAC of the values text the
// customer confirmed, whole, the '&' separators included.
Mismatches checkApply(const std::string& sessionKey, const std::string& values, const std::string& tac);

}  // namespace bank_side
