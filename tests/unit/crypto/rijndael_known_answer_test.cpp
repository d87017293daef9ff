// FIPS-197 appendix C and the round counts of every key and block size.
#include "Rijndael.h"
#include "rijndael_bytes.h"

#include <gtest/gtest.h>

namespace {

struct Fips197Case {
  const char* name;
  const char* key;
  const char* cipher;
};

// The keys of 32, 48 and 64 hex digits come out of fromHex as 16, 24 and 32 bytes, and that size
// is what picks AES-128, AES-192 or AES-256 in the constructor call below.
const Fips197Case kFips197[] = {
    {"AES-128", "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"AES-192", "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"AES-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
};

const std::string kPlain = fromHex("00112233445566778899aabbccddeeff");

TEST(RijndaelKnownAnswer, Fips197AppendixC) {
  // The constructor takes a chain of one block; ECB does not chain blocks, so its content has no
  // bearing on the expected values.
  const std::string chain(16, '\0');
  for (const auto& c : kFips197) {
    SCOPED_TRACE(c.name);
    const std::string key = fromHex(c.key);
    CRijndael aes(key.data(), chain.data(), static_cast<int>(key.size()), 16);

    std::string out(16, '\0');
    aes.Encrypt(kPlain.data(), out.data(), out.size(), RijndaelECB);
    EXPECT_EQ(toHex(out), c.cipher);
    // The single-block calls take neither length nor mode and must give the same block as the ECB
    // call.
    aes.DefEncryptBlock(kPlain.data(), out.data());
    EXPECT_EQ(toHex(out), c.cipher);
    aes.EncryptBlock(kPlain.data(), out.data());
    EXPECT_EQ(toHex(out), c.cipher);

    const std::string cipher = fromHex(c.cipher);
    aes.Decrypt(cipher.data(), out.data(), out.size(), RijndaelECB);
    EXPECT_EQ(out, kPlain);
    aes.DefDecryptBlock(cipher.data(), out.data());
    EXPECT_EQ(out, kPlain);
    aes.DecryptBlock(cipher.data(), out.data());
    EXPECT_EQ(out, kPlain);
  }
}

TEST(RijndaelKnownAnswer, RoundsFollowKeyAndBlockSize) {
  struct Row {
    int key, block, rounds;
  };
  // The rounds are the larger of key and block in 4-byte words, plus 6: key 16 with block 24 gives
  // max(4, 6) + 6 = 12.
  const Row rows[] = {
      {16, 16, 10}, {16, 24, 12}, {16, 32, 14}, {24, 16, 12}, {24, 24, 12},
      {24, 32, 14}, {32, 16, 14}, {32, 24, 14}, {32, 32, 14},
  };
  // 32 bytes cover the longest key and chain in the table, so one buffer serves as both in every
  // row.
  const std::string bytes(32, 'k');
  for (const auto& r : rows) {
    const CRijndael aes(bytes.data(), bytes.data(), r.key, r.block);
    EXPECT_EQ(aes.GetKeyLength(), r.key);
    EXPECT_EQ(aes.GetBlockSize(), r.block);
    EXPECT_EQ(aes.GetRounds(), r.rounds) << "key " << r.key << " block " << r.block;
  }
}

}  // namespace
