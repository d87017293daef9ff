// What the mode functions write, the chain they keep, and the schedule's own
// state: partial blocks, in-place buffers, re-keying, the no-key state and
// the wipe when a schedule goes.
#include "Rijndael.h"
#include "rijndael_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace {

// Checks CRijndael against a fixed AES-128 block and against its own output, where the result of
// one call, buffer or mode is the expected value for another. The tests share these constants, but
// each builds its own cipher objects, so no key or chain passes from test to test. CBC and CFB
// calls move an object's chain on, so a test that repeats such a call on one object must call
// ResetChain first. The first two tests loop over a table of operations; the others drive single
// methods.
const std::string kKey128 = fromHex("000102030405060708090a0b0c0d0e0f");
const std::string kPlain = fromHex("00112233445566778899aabbccddeeff");
// kPlain as one ECB block under kKey128. Being a fixed value, it catches a fault that encryption
// and decryption share, which comparing the cipher with itself would miss.
const std::string kCipher128 = fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
const std::string kChain = fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");

using Op = void (CRijndael::*)(const char*, char*, std::size_t, RijndaelMode);

struct OpCase {
  const char* name;
  Op op;
  RijndaelMode mode;
};

// Both directions in each of the three modes, held as member pointers so that one loop can run the
// same check on them all.
const OpCase kOps[] = {
    {"encrypt ECB", &CRijndael::Encrypt, RijndaelECB}, {"encrypt CBC", &CRijndael::Encrypt, RijndaelCBC},
    {"encrypt CFB", &CRijndael::Encrypt, RijndaelCFB}, {"decrypt ECB", &CRijndael::Decrypt, RijndaelECB},
    {"decrypt CBC", &CRijndael::Decrypt, RijndaelCBC}, {"decrypt CFB", &CRijndael::Decrypt, RijndaelCFB},
};

TEST(RijndaelModes, WriteOnlyWholeBlocks) {
  const std::string in = fromHex("00112233445566778899aabbccddeeff0102030405060708090a0b0c0d0e0f10");
  for (const auto& c : kOps) {
    SCOPED_TRACE(c.name);
    CRijndael aes(kKey128.data(), kChain.data(), 16, 16);
    std::string oneBlock(16, '\0');
    (aes.*c.op)(in.data(), oneBlock.data(), 16, c.mode);

    // The 0x5a fill marks bytes the cipher has not touched; zeros could be mistaken for output.
    std::string out(32, '\x5a');
    // The 16-byte call moved the chain in CBC and CFB. There is no second reset before the 20-byte
    // call, so the empty call must leave the chain alone too, or the blocks compared below would
    // differ.
    aes.ResetChain();
    (aes.*c.op)(in.data(), out.data(), 0, c.mode);
    EXPECT_EQ(out, std::string(32, '\x5a'));

    (aes.*c.op)(in.data(), out.data(), 20, c.mode);
    // 20 bytes are one whole block and 4 over: bytes 0 to 15 are written, and the 4 left over
    // produce no output.
    EXPECT_EQ(out.substr(0, 16), oneBlock);
    EXPECT_EQ(out.substr(16), std::string(16, '\x5a'));
  }
}

// Three blocks, because chained decryption needs the previous ciphertext block after an in-place
// call has already overwritten it with plaintext. A cipher that read it back from the buffer would
// go wrong from the second block on.
TEST(RijndaelModes, InPlaceEqualsSeparateBuffers) {
  const std::string in = fromHex(
      "00112233445566778899aabbccddeeff0102030405060708090a0b0c0d0e0f10"
      "ffeeddccbbaa99887766554433221100");
  for (const auto& c : kOps) {
    SCOPED_TRACE(c.name);
    CRijndael aes(kKey128.data(), kChain.data(), 16, 16);
    std::string separate(in.size(), '\0');
    (aes.*c.op)(in.data(), separate.data(), in.size(), c.mode);

    aes.ResetChain();
    std::string inPlace = in;
    (aes.*c.op)(inPlace.data(), inPlace.data(), inPlace.size(), c.mode);
    EXPECT_EQ(toHex(inPlace), toHex(separate));
  }
}

// A number is not a mode: it does not compile, rather than silently meaning ECB.
static_assert(!std::is_invocable_v<decltype(&CRijndael::Encrypt), CRijndael&, const char*, char*, std::size_t, int>);
static_assert(!std::is_invocable_v<decltype(&CRijndael::Decrypt), CRijndael&, const char*, char*, std::size_t, int>);

TEST(RijndaelModes, EcbKeepsTheChain) {
  CRijndael aes(kKey128.data(), kChain.data(), 16, 16);
  std::string out(16, '\0');
  aes.Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);
  EXPECT_EQ(out, kCipher128);
  aes.Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);

  // CBC's first block after the ECB calls still starts from the initial chain.
  std::string xored = kPlain;
  // The first CBC block is the ECB encryption of plaintext XOR chain, so the expected value can be
  // built from ECB alone.
  for (int i = 0; i < 16; ++i) xored[i] = static_cast<char>(xored[i] ^ kChain[i]);
  std::string expected(16, '\0');
  aes.Encrypt(xored.data(), expected.data(), 16, RijndaelECB);
  aes.Encrypt(kPlain.data(), out.data(), 16, RijndaelCBC);
  EXPECT_EQ(toHex(out), toHex(expected));
}

TEST(RijndaelKeyState, SecondMakeKeyReplacesTheFirstCompletely) {
  // A longer key and block first, so leftovers of its schedule would show.
  const std::string big = fromHex("8899aabbccddeeff0011223344556677c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
  CRijndael aes(big.data(), big.data(), 32, 32);
  aes.MakeKey(kKey128.data(), kChain.data(), 16, 16);
  // A 16-byte key with a 16-byte block takes 10 rounds; the 32-byte pair before it takes 14.
  EXPECT_EQ(aes.GetRounds(), 10);

  std::string out(16, '\0');
  aes.Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);
  EXPECT_EQ(toHex(out), toHex(kCipher128));

  // The second key's chain is the one CBC uses.
  std::string chainXorPlain = kPlain;
  // Xor changes its first argument in place, over the current block size, which is 16 again after
  // the second MakeKey.
  aes.Xor(chainXorPlain.data(), kChain.data());
  std::string expected(16, '\0');
  aes.Encrypt(chainXorPlain.data(), expected.data(), 16, RijndaelECB);
  aes.Encrypt(kPlain.data(), out.data(), 16, RijndaelCBC);
  EXPECT_EQ(toHex(out), toHex(expected));
}

TEST(RijndaelKeyState, SchedulesAreIndependent) {
  // Two keys alive at once: neither disturbs the other's results or chain.
  const std::string other = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
  CRijndael first(kKey128.data(), kChain.data(), 16, 16);
  CRijndael second(other.data(), kChain.data(), 16, 16);
  std::string out(16, '\0');
  second.Encrypt(kPlain.data(), out.data(), 16, RijndaelCBC);
  first.Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);
  EXPECT_EQ(toHex(out), toHex(kCipher128));
  // Wiping one object must leave the other's round keys intact, which would fail if the schedule
  // were shared.
  second.WipeKey();
  first.Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);
  EXPECT_EQ(toHex(out), toHex(kCipher128));
}

TEST(RijndaelKeyState, XorActsOnOneBlockOnlyOnceAKeyIsMade) {
  const std::string other(32, '\x0f');
  std::string buff(32, '\x30');

  CRijndael aes;
  aes.Xor(buff.data(), other.data());
  EXPECT_EQ(buff, std::string(32, '\x30'));

  aes.MakeKey(kKey128.data(), kChain.data(), 16, 24);
  aes.Xor(buff.data(), other.data());
  // 0x30 ^ 0x0f = 0x3f in the 24 bytes of the block; the last 8 keep 0x30.
  EXPECT_EQ(buff, std::string(24, '\x3f') + std::string(8, '\x30'));
}

TEST(RijndaelKeyState, NothingIsWrittenWithoutAKey) {
  std::string out(16, '\x5a');
  CRijndael fresh;
  CRijndael wiped(kKey128.data(), kChain.data(), 16, 16);
  wiped.WipeKey();
  // Never keyed and keyed then wiped must behave alike. All the calls share one output buffer, so
  // a write by any of them shows in the comparison.
  for (CRijndael* aes : {&fresh, &wiped}) {
    EXPECT_FALSE(aes->HasKey());
    aes->Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);
    aes->Decrypt(kPlain.data(), out.data(), 16, RijndaelCBC);
    aes->EncryptBlock(kPlain.data(), out.data());
    aes->DefDecryptBlock(kPlain.data(), out.data());
    EXPECT_EQ(out, std::string(16, '\x5a'));
  }
}

TEST(RijndaelKeyState, NothingOfTheKeyStaysWhenTheScheduleGoes) {
  // The object is built in a buffer the test owns, so its bytes can still be examined after the
  // destructor. Starting from zeros keeps any padding the constructor leaves alone from spoiling
  // the final count.
  alignas(CRijndael) unsigned char storage[sizeof(CRijndael)] = {};
  const std::string big = fromHex("8899aabbccddeeff0011223344556677c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
  auto* aes = new (storage) CRijndael(big.data(), big.data(), 32, 32);
  // Round key 0 is the key itself.
  ASSERT_NE(std::search(storage, storage + sizeof storage, big.begin(), big.begin() + 4,
                        [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }),
            storage + sizeof storage);
  aes->~CRijndael();
  // The search above proved that key bytes were there, so finding only zeros now shows they were
  // erased and not merely absent.
  EXPECT_EQ(std::count(storage, storage + sizeof storage, 0), static_cast<long>(sizeof storage));
}

}  // namespace
