/*
 * Builds a repeatable bank side for the tests: a fixed key pool gives the master key, which
 * encrypts the session key, and the same pool goes into the settings in use.
 */
#include "bank_side.h"

namespace bank_side {

std::string pool() {
  std::string p;
  // Each row of 26 letters starts one further on: i = 0 gives A, i = 26 gives B.
  for (int i = 0; i < 1000; ++i) p += static_cast<char>('A' + (i * 7 + i / 26) % 26);
  return p;
}

std::string masterKeyOf(std::span<const int> indexes) {
  std::string why;
  return masterKey(pool(), nonoOf(indexes), &why).value_or("");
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
  conf::useSettings(&values_);
}

// Withdraws the pointer to values_ before that member is destroyed.
Settings::~Settings() { conf::useSettings(nullptr); }

void Settings::use(const std::string& text) {
  values_ = conf::parse(text);
  conf::useSettings(&values_);
}

}  // namespace bank_side
