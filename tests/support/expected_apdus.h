// The card commands a test expects to see, as upper-case hex text, written
// apart from the code under test.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "hex_bytes.h"

namespace test_support {

inline const char* const kSelectAid = "00A4040008A00000017295000100";
inline const char* const kVerifyOnPad = "0020001008FFFFFFFFFFFFFFFF";

// VERIFY with a PIN block written out as 16 hex digits.
inline std::string verifyWithBlock(const std::string& block) { return "0020001008" + block; }
// VERIFY with the block of pin as the card expects it: the digits (at most
// 16), then F up to 16.
inline std::string verifyWithPin(const std::string& pin) {
  const std::string digits = pin.substr(0, 16);
  return verifyWithBlock(digits + std::string(16 - digits.size(), 'F'));
}

// The TAC command over data: 00 E2 10 80 Lc data 00.
inline std::string tacCommand(const std::string& data) {
  char lc[3];
  std::snprintf(lc, sizeof lc, "%02X", static_cast<unsigned>(data.size()));
  return "00E21080" + std::string(lc) + hexOf(std::vector<uint8_t>(data.begin(), data.end())) + "00";
}

// One expected sequence after another.
inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace test_support
