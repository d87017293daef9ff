// What the mode functions write, the chain they keep, and the key state they
// act on: partial blocks, in-place buffers, re-keying and the no-key state.
#include "Rijndael.h"
#include "rijndael_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kKey128 = fromHex("000102030405060708090a0b0c0d0e0f");
const std::string kPlain = fromHex("00112233445566778899aabbccddeeff");
const std::string kCipher128 = fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
const std::string kChain = fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");

using Op = void (*)(const char*, char*, std::size_t, int);

struct OpCase {
    const char* name;
    Op op;
    int mode;
};

const OpCase kOps[] = {
    {"encrypt ECB", Encrypt, RijndaelECB}, {"encrypt CBC", Encrypt, RijndaelCBC},
    {"encrypt CFB", Encrypt, RijndaelCFB}, {"decrypt ECB", Decrypt, RijndaelECB},
    {"decrypt CBC", Decrypt, RijndaelCBC}, {"decrypt CFB", Decrypt, RijndaelCFB},
};

TEST(RijndaelModes, WriteOnlyWholeBlocks)
{
    const std::string in = fromHex("00112233445566778899aabbccddeeff0102030405060708090a0b0c0d0e0f10");
    for (const auto& c : kOps) {
        SCOPED_TRACE(c.name);
        MakeKey(kKey128.data(), kChain.data(), 16, 16);
        std::string oneBlock(16, '\0');
        c.op(in.data(), oneBlock.data(), 16, c.mode);

        std::string out(32, '\x5a');
        ResetChain();
        c.op(in.data(), out.data(), 0, c.mode);
        EXPECT_EQ(out, std::string(32, '\x5a'));

        c.op(in.data(), out.data(), 20, c.mode);
        EXPECT_EQ(out.substr(0, 16), oneBlock);
        EXPECT_EQ(out.substr(16), std::string(16, '\x5a'));
    }
}

TEST(RijndaelModes, InPlaceEqualsSeparateBuffers)
{
    const std::string in = fromHex("00112233445566778899aabbccddeeff0102030405060708090a0b0c0d0e0f10"
                                   "ffeeddccbbaa99887766554433221100");
    for (const auto& c : kOps) {
        SCOPED_TRACE(c.name);
        MakeKey(kKey128.data(), kChain.data(), 16, 16);
        std::string separate(in.size(), '\0');
        c.op(in.data(), separate.data(), in.size(), c.mode);

        ResetChain();
        std::string inPlace = in;
        c.op(inPlace.data(), inPlace.data(), inPlace.size(), c.mode);
        EXPECT_EQ(toHex(inPlace), toHex(separate));
    }
}

TEST(RijndaelModes, UnknownModeIsEcbAndEcbKeepsTheChain)
{
    MakeKey(kKey128.data(), kChain.data(), 16, 16);
    std::string out(16, '\0');
    Encrypt(kPlain.data(), out.data(), 16, 7);
    EXPECT_EQ(out, kCipher128);
    Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);

    // CBC's first block after the ECB calls still starts from the initial chain.
    std::string xored = kPlain;
    for (int i = 0; i < 16; ++i)
        xored[i] = static_cast<char>(xored[i] ^ kChain[i]);
    std::string expected(16, '\0');
    Encrypt(xored.data(), expected.data(), 16, RijndaelECB);
    Encrypt(kPlain.data(), out.data(), 16, RijndaelCBC);
    EXPECT_EQ(toHex(out), toHex(expected));
}

TEST(RijndaelKeyState, SecondMakeKeyReplacesTheFirstCompletely)
{
    // A longer key and block first, so leftovers of its schedule would show.
    const std::string big = fromHex("8899aabbccddeeff0011223344556677c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
    MakeKey(big.data(), big.data(), 32, 32);
    MakeKey(kKey128.data(), kChain.data(), 16, 16);
    EXPECT_EQ(GetRounds(), 10);

    std::string out(16, '\0');
    Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);
    EXPECT_EQ(toHex(out), toHex(kCipher128));

    // The second key's chain is the one CBC uses.
    std::string chainXorPlain = kPlain;
    Xor(chainXorPlain.data(), kChain.data());
    std::string expected(16, '\0');
    Encrypt(chainXorPlain.data(), expected.data(), 16, RijndaelECB);
    Encrypt(kPlain.data(), out.data(), 16, RijndaelCBC);
    EXPECT_EQ(toHex(out), toHex(expected));
}

TEST(RijndaelKeyState, XorActsOnOneBlockOnlyOnceAKeyIsMade)
{
    const std::string other(32, '\x0f');
    std::string buff(32, '\x30');

    CRijndael();
    Xor(buff.data(), other.data());
    EXPECT_EQ(buff, std::string(32, '\x30'));

    MakeKey(kKey128.data(), kChain.data(), 16, 24);
    Xor(buff.data(), other.data());
    EXPECT_EQ(buff, std::string(24, '\x3f') + std::string(8, '\x30'));
}

TEST(RijndaelKeyState, NothingIsWrittenWithoutAKey)
{
    std::string out(16, '\x5a');
    void (*const clearKey[])() = {CRijndael, WipeKey};
    for (auto clear : clearKey) {
        MakeKey(kKey128.data(), kChain.data(), 16, 16);
        clear();
        Encrypt(kPlain.data(), out.data(), 16, RijndaelECB);
        Decrypt(kPlain.data(), out.data(), 16, RijndaelCBC);
        EncryptBlock(kPlain.data(), out.data());
        DefDecryptBlock(kPlain.data(), out.data());
        EXPECT_EQ(out, std::string(16, '\x5a'));
    }
}

} // namespace
