// Rijndael's 24- and 32-byte blocks, which have no library reference: the
// table path against a from-the-definition implementation, and round trips
// through every mode.
#include "Rijndael.h"
#include "rijndael_bytes.h"
#include "rijndael_reference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const int kKeyLengths[] = {16, 24, 32};
const int kBlockSizes[] = {16, 24, 32};

// Ties the reference itself to a published vector, so that a mismatch in the next test points at
// CRijndael and not at the reference.
TEST(RijndaelWideBlocks, ReferenceAgreesWithFips197) {
  const std::string key = fromHex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = fromHex("00112233445566778899aabbccddeeff");
  EXPECT_EQ(toHex(referenceRijndaelEncrypt(key, plain)), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(RijndaelWideBlocks, BlocksMatchTheReference) {
  // The fixed seed gives the same keys and texts on each run, so a failure can be repeated.
  std::mt19937 rng(24032);
  for (int keyLength : kKeyLengths)
    for (int blockSize : kBlockSizes)
      for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE("key " + std::to_string(keyLength) + " block " + std::to_string(blockSize));
        const std::string key = randomBytes(rng, static_cast<std::size_t>(keyLength));
        const std::string plain = randomBytes(rng, static_cast<std::size_t>(blockSize));
        // The constructor needs a chain of blockSize bytes, and the plain text happens to have
        // that length; the reference takes no chain, so the block calls must not mix it in.
        const CRijndael cipher(key.data(), plain.data(), keyLength, blockSize);

        const std::string expected = referenceRijndaelEncrypt(key, plain);
        std::string out(plain.size(), '\0');
        cipher.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(toHex(out), toHex(expected));
        // Decryption starts from the reference's block, not from CRijndael's own output, so two
        // matching mistakes in the two directions cannot cancel out.
        cipher.DecryptBlock(expected.data(), out.data());
        EXPECT_EQ(toHex(out), toHex(plain));
      }
}

TEST(RijndaelWideBlocks, EveryModeRoundTrips) {
  std::mt19937 rng(3232);
  for (int keyLength : kKeyLengths)
    for (int blockSize : {24, 32})
      for (RijndaelMode mode : {RijndaelECB, RijndaelCBC, RijndaelCFB}) {
        SCOPED_TRACE("key " + std::to_string(keyLength) + " block " + std::to_string(blockSize) + " mode " +
                     std::to_string(static_cast<int>(mode)));
        const std::string key = randomBytes(rng, static_cast<std::size_t>(keyLength));
        const std::string chain = randomBytes(rng, static_cast<std::size_t>(blockSize));
        // Three blocks and a partial one, which must stay untouched.
        const std::string plain = randomBytes(rng, static_cast<std::size_t>(3 * blockSize + 5));
        CRijndael cipher(key.data(), chain.data(), keyLength, blockSize);

        std::string ciphertext(plain.size(), '\x5a');
        cipher.Encrypt(plain.data(), ciphertext.data(), plain.size(), mode);
        EXPECT_NE(ciphertext.substr(0, 3 * blockSize), plain.substr(0, 3 * blockSize));
        EXPECT_EQ(ciphertext.substr(3 * blockSize), std::string(5, '\x5a'));

        cipher.ResetChain();
        std::string back(plain.size(), '\x5a');
        cipher.Decrypt(ciphertext.data(), back.data(), ciphertext.size(), mode);
        EXPECT_EQ(toHex(back.substr(0, 3 * blockSize)), toHex(plain.substr(0, 3 * blockSize)));
      }
}

}  // namespace
