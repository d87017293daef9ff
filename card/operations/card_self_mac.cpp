// The system's own check value: the text padded with '0' to whole blocks,
// encrypted in ECB under the given key, the whole ciphertext as hex. No MAC
// without a key: nothing but a key's output may leave.
#include <cstring>

#include "Rijndael.h"
#include "card_operations.h"
#include "hex.h"
#include "secure_wipe.h"

namespace {
constexpr std::size_t kBufferSize = 10240;
constexpr std::size_t kLongestText = 10224;
}  // namespace

std::optional<std::string> mac::selfMac(CRijndael& key, const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  if (n > kLongestText || !key.HasKey()) return std::nullopt;
  static char padded[kBufferSize];
  static char cipher[kBufferSize];
  const std::size_t length = (n + 15) / 16 * 16;
  std::memset(padded, '0', length);
  if (n) std::memcpy(padded, text, n);
  key.Encrypt(padded, cipher, length, RijndaelECB);
  std::string mac = hex::text(reinterpret_cast<const uint8_t*>(cipher), length);
  wipe::secureWipe(padded, length);
  wipe::secureWipe(cipher, length);
  return mac;
}
