// Constant tables of the Rijndael table method, computed at compile time from
// the field GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1, so no
// hand-typed constant can be wrong. Only Rijndael.cpp includes this.
#pragma once

#include <array>
#include <cstdint>

namespace rijndael_detail {

using Bytes256 = std::array<std::uint8_t, 256>;
using Words256 = std::array<std::uint32_t, 256>;

constexpr std::uint8_t xtime(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return product;
}

constexpr std::uint8_t rotl8(std::uint8_t x, int n) { return static_cast<std::uint8_t>((x << n) | (x >> (8 - n))); }

constexpr std::uint32_t rotr32(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

constexpr std::uint32_t column(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return (std::uint32_t(b0) << 24) | (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
}

// Multiplicative inverse through powers of the generator 03; 0 maps to 0.
constexpr Bytes256 makeSbox() {
  Bytes256 power{}, log{};
  std::uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = p;
    log[p] = static_cast<std::uint8_t>(i);
    p = static_cast<std::uint8_t>(p ^ xtime(p));
  }
  Bytes256 s{};
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t inv = x == 0 ? 0 : power[(255 - log[x]) % 255];
    s[x] = static_cast<std::uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
  }
  return s;
}

constexpr Bytes256 invert(const Bytes256& s) {
  Bytes256 si{};
  for (int x = 0; x < 256; ++x) si[s[x]] = static_cast<std::uint8_t>(x);
  return si;
}

// One MixColumns (or InvMixColumns) column of the byte after substitution,
// rotated right by 8 bits per byte position.
constexpr Words256 makeRoundTable(const Bytes256& sub, const std::array<std::uint8_t, 4>& coef, int rotation) {
  Words256 table{};
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t v = sub[x];
    const std::uint32_t w = column(gmul(v, coef[0]), gmul(v, coef[1]), gmul(v, coef[2]), gmul(v, coef[3]));
    table[x] = rotation == 0 ? w : rotr32(w, 8 * rotation);
  }
  return table;
}

constexpr Bytes256 makeIdentity() {
  Bytes256 id{};
  for (int x = 0; x < 256; ++x) id[x] = static_cast<std::uint8_t>(x);
  return id;
}

constexpr std::array<std::uint8_t, 30> makeRcon() {
  std::array<std::uint8_t, 30> rcon{};
  std::uint8_t r = 1;
  for (auto& v : rcon) {
    v = r;
    r = xtime(r);
  }
  return rcon;
}

constexpr std::array<std::uint8_t, 4> kMix = {0x02, 0x01, 0x01, 0x03};
constexpr std::array<std::uint8_t, 4> kInvMix = {0x0e, 0x09, 0x0d, 0x0b};

}  // namespace rijndael_detail

inline constexpr rijndael_detail::Bytes256 sm_S = rijndael_detail::makeSbox();
inline constexpr rijndael_detail::Bytes256 sm_Si = rijndael_detail::invert(sm_S);

// Encryption rounds: SubBytes and MixColumns, one table per byte position.
inline constexpr rijndael_detail::Words256 sm_T1 = rijndael_detail::makeRoundTable(sm_S, rijndael_detail::kMix, 0);
inline constexpr rijndael_detail::Words256 sm_T2 = rijndael_detail::makeRoundTable(sm_S, rijndael_detail::kMix, 1);
inline constexpr rijndael_detail::Words256 sm_T3 = rijndael_detail::makeRoundTable(sm_S, rijndael_detail::kMix, 2);
inline constexpr rijndael_detail::Words256 sm_T4 = rijndael_detail::makeRoundTable(sm_S, rijndael_detail::kMix, 3);

// Decryption rounds: InvSubBytes and InvMixColumns.
inline constexpr rijndael_detail::Words256 sm_T5 = rijndael_detail::makeRoundTable(sm_Si, rijndael_detail::kInvMix, 0);
inline constexpr rijndael_detail::Words256 sm_T6 = rijndael_detail::makeRoundTable(sm_Si, rijndael_detail::kInvMix, 1);
inline constexpr rijndael_detail::Words256 sm_T7 = rijndael_detail::makeRoundTable(sm_Si, rijndael_detail::kInvMix, 2);
inline constexpr rijndael_detail::Words256 sm_T8 = rijndael_detail::makeRoundTable(sm_Si, rijndael_detail::kInvMix, 3);

// InvMixColumns alone, for turning round keys into the equivalent inverse cipher's.
inline constexpr rijndael_detail::Words256 sm_U1 =
    rijndael_detail::makeRoundTable(rijndael_detail::makeIdentity(), rijndael_detail::kInvMix, 0);
inline constexpr rijndael_detail::Words256 sm_U2 =
    rijndael_detail::makeRoundTable(rijndael_detail::makeIdentity(), rijndael_detail::kInvMix, 1);
inline constexpr rijndael_detail::Words256 sm_U3 =
    rijndael_detail::makeRoundTable(rijndael_detail::makeIdentity(), rijndael_detail::kInvMix, 2);
inline constexpr rijndael_detail::Words256 sm_U4 =
    rijndael_detail::makeRoundTable(rijndael_detail::makeIdentity(), rijndael_detail::kInvMix, 3);

inline constexpr std::array<std::uint8_t, 30> sm_rcon = rijndael_detail::makeRcon();

// ShiftRows offsets for 4, 6 and 8 columns: [columns][row][0 encrypt, 1 decrypt].
inline constexpr int sm_shifts[3][4][2] = {
    {{0, 0}, {1, 3}, {2, 2}, {3, 1}},
    {{0, 0}, {1, 5}, {2, 4}, {3, 3}},
    {{0, 0}, {1, 7}, {3, 5}, {4, 4}},
};

// Spot checks against the published tables.
static_assert(sm_S[0x00] == 0x63 && sm_S[0x53] == 0xed && sm_S[0xff] == 0x16);
static_assert(sm_Si[0x00] == 0x52 && sm_Si[0xff] == 0x7d);
static_assert(sm_T1[0x00] == 0xc66363a5u && sm_T2[0x00] == 0xa5c66363u && sm_T1[0xff] == 0x2c16163au &&
              sm_T4[0xff] == 0x16163a2cu);
static_assert(sm_T5[0x00] == 0x51f4a750u && sm_T5[0xff] == 0xd0b85742u && sm_T8[0xff] == 0xb85742d0u);
static_assert(sm_rcon[8] == 0x1b && sm_rcon[9] == 0x36 && sm_rcon[29] == 0x91);
