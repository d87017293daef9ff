// The bank's side of a session for every test tier: the kit's own checks
// (bank_checks.h) with the tests' key pool, sessions made from it, and the
// tests' settings.
#pragma once

#include <span>
#include <string>

#include "bank_checks.h"
#include "settings.h"

namespace bank_side {

// 1000 printable characters, the same on every run.
std::string pool();
// The master key the pool gives for sixteen indexes.
std::string masterKeyOf(std::span<const int> indexes);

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
  conf::Settings values_;
};

}  // namespace bank_side
