// Random keys, chains and texts against OpenSSL's AES in ECB, CBC and CFB
// (full-block CFB is OpenSSL's CFB128), with the chain carried across calls.
#include "Rijndael.h"
#include "rijndael_bytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>

namespace {

// Compares CRijndael with OpenSSL on random whole-block data for each pairing of three modes and
// three key lengths. A trial encrypts in one call, then repeats the encryption and runs two
// decryptions, each split over two calls. The cipher object keeps its chain between calls, so
// every new pass starts with ResetChain, while the OpenSSL helper begins afresh from the given
// chain each time.
const EVP_CIPHER* cipherFor(RijndaelMode mode, int keyLength) {
  switch (mode) {
    case RijndaelCBC:
      return keyLength == 16 ? EVP_aes_128_cbc() : keyLength == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case RijndaelCFB:
      return keyLength == 16 ? EVP_aes_128_cfb128() : keyLength == 24 ? EVP_aes_192_cfb128() : EVP_aes_256_cfb128();
    default: return keyLength == 16 ? EVP_aes_128_ecb() : keyLength == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  }
}

std::string openssl(bool encrypt, RijndaelMode mode, const std::string& key, const std::string& iv, const std::string& in) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  // ECB has no chaining value, so none is passed.
  const auto* v = mode == RijndaelECB ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), cipherFor(mode, static_cast<int>(key.size())), nullptr, k, v, encrypt), 1);
  // With padding off, the output is as long as the input, and ECB and CBC input must be whole
  // blocks or the final call fails.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(in.size() + 16, '\0');
  int len = 0;
  int tail = 0;
  EXPECT_EQ(EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                             reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())),
            1);
  EXPECT_EQ(EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail), 1);
  out.resize(static_cast<std::size_t>(len + tail));
  return out;
}

using Op = void (CRijndael::*)(const char*, char*, std::size_t, RijndaelMode);

// Runs op over text in two calls split at a block boundary.
std::string inTwoCalls(CRijndael& cipher, Op op, const std::string& text, std::size_t split, RijndaelMode mode) {
  std::string out(text.size(), '\0');
  (cipher.*op)(text.data(), out.data(), split, mode);
  (cipher.*op)(text.data() + split, out.data() + split, text.size() - split, mode);
  return out;
}

struct ModeCase {
  RijndaelMode mode;
  int keyLength;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter in messages.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << static_cast<int>(c.mode) << " key " << c.keyLength; }

class RijndaelVsOpenSsl : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RijndaelVsOpenSsl, MatchesOnRandomInputs) {
  const auto [mode, keyLength] = GetParam();
  // The seed depends only on the case, so a failing trial comes back with the same data on the
  // next run. Key lengths stay below 100, so no two cases share a seed.
  std::mt19937 rng(static_cast<unsigned>(mode * 100 + keyLength));
  for (int trial = 0; trial < 40; ++trial) {
    const std::string key = randomBytes(rng, static_cast<std::size_t>(keyLength));
    const std::string iv = randomBytes(rng, 16);
    const std::size_t blocks = 1 + rng() % 8;
    const std::string plain = randomBytes(rng, 16 * blocks);
    const std::string noise = randomBytes(rng, 16 * blocks);
    // The split may fall at either end: with 3 blocks it is 0, 16, 32 or 48, so one of the two
    // calls is sometimes empty.
    const std::size_t split = 16 * (rng() % (blocks + 1));
    SCOPED_TRACE("trial " + std::to_string(trial) + " key " + toHex(key) + " split " + std::to_string(split));

    CRijndael cipher(key.data(), iv.data(), keyLength, 16);
    std::string ciphertext(plain.size(), '\0');
    cipher.Encrypt(plain.data(), ciphertext.data(), plain.size(), mode);
    const std::string expected = openssl(true, mode, key, iv, plain);
    // Fatal, unlike the checks below, since this ciphertext is the input of the round trip at the
    // end.
    ASSERT_EQ(toHex(ciphertext), toHex(expected));

    cipher.ResetChain();
    EXPECT_EQ(toHex(inTwoCalls(cipher, &CRijndael::Encrypt, plain, split, mode)), toHex(expected));

    cipher.ResetChain();
    // Without padding, any whole blocks can be decrypted, so noise tests decryption on input that
    // Encrypt did not produce.
    EXPECT_EQ(toHex(inTwoCalls(cipher, &CRijndael::Decrypt, noise, split, mode)),
              toHex(openssl(false, mode, key, iv, noise)));

    cipher.ResetChain();
    EXPECT_EQ(toHex(inTwoCalls(cipher, &CRijndael::Decrypt, ciphertext, split, mode)), toHex(plain));
  }
}

std::string caseName(const ::testing::TestParamInfo<ModeCase>& info) {
  // Indexed by the mode's numeric value, so the order must follow the enum. The key length is
  // given in bits: 16 bytes in ECB gives "Ecb128".
  static const char* const names[] = {"Ecb", "Cbc", "Cfb"};
  return names[info.param.mode] + std::to_string(info.param.keyLength * 8);
}

INSTANTIATE_TEST_SUITE_P(AllModesAndKeys, RijndaelVsOpenSsl,
                         ::testing::Values(ModeCase{RijndaelECB, 16}, ModeCase{RijndaelECB, 24},
                                           ModeCase{RijndaelECB, 32}, ModeCase{RijndaelCBC, 16},
                                           ModeCase{RijndaelCBC, 24}, ModeCase{RijndaelCBC, 32},
                                           ModeCase{RijndaelCFB, 16}, ModeCase{RijndaelCFB, 24},
                                           ModeCase{RijndaelCFB, 32}),
                         caseName);

}  // namespace
