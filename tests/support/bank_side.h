// The bank's side of a session, computed here with OpenSSL for every test
// tier: the key pool of the tests' settings, the key index, the session key
// encrypted under the master key, the MAC the bank expects and the card's
// TAC. Written apart from the code under test, so that a fault there cannot
// hide in both.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "settings.h"

namespace bank_side {

// AES-128-ECB without padding.
std::vector<uint8_t> aesEcb(const std::string& key16, const std::string& blocks);

// The system's MAC: the text padded with '0' to whole blocks, the whole
// ciphertext as upper-case hex.
std::string mac(const std::string& key16, const std::string& text);

// The card's TAC over data: HMAC-SHA256 under its key, the first 8 bytes as hex.
std::string cardTac(const std::vector<uint8_t>& key, const std::string& data);

// 1000 printable characters, the same on every run.
std::string pool();
// The master key the pool gives for sixteen indexes, and the key index text
// (48 digits) that names them.
std::string masterKeyOf(std::span<const int> indexes);
std::string nonoOf(std::span<const int> indexes);
// 32 upper-case hex digits.
std::string encryptedSessionKey(const std::string& master, const std::string& sessionKey);

struct Session {
  std::string nono;          // 48 digits: sixteen pool indexes
  std::string sessionKey;    // the 16 plain characters, head first
  std::string encryptedKey;  // 32 upper-case hex digits
};
// The pool's master key by indexes, and head + tail13 encrypted under it.
Session makeSession(std::span<const int> indexes, const std::string& head, const std::string& tail13);

// Settings with the pool, the head "ATM" and the bank's domain, handed in
// for as long as this lives.
class Settings {
 public:
  Settings();
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  // Settings as a file of this text would give them.
  void use(const std::string& text);

 private:
  ::Settings values_;
};

}  // namespace bank_side
