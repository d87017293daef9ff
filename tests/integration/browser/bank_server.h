// The bank server's side of a session, computed independently of the module
// (OpenSSL's AES): a key pool for the test's settings, a key index with its
// encrypted session key, and the MAC the login TAC must equal.
#pragma once

#include <string>

namespace bank {

// 1000 printable characters, the same on every run.
std::string testKeyPool();

struct Session {
  std::string nono;          // 48 digits: sixteen pool indexes
  std::string sessionKey;    // the 16 plain characters, head first
  std::string encryptedKey;  // 32 upper-case hex digits
};

// Picks the master key from `pool` by `indexes` and encrypts head + tail (16 characters).
Session makeSession(const std::string& pool, const int (&indexes)[16], const std::string& head,
                    const std::string& tail13);

// AES-128-ECB under `key16` of `text` padded with '0' to whole blocks, as upper-case hex.
std::string selfMac(const std::string& key16, const std::string& text);

}  // namespace bank
