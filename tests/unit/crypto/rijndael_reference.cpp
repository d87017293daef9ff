/*
 * Encrypts a single block by plain arithmetic, working out each S-box value and field product when
 * it is needed. The key is first expanded into 4-byte words, then the block is laid out column by
 * column in a state of four rows, taken through the rounds and read back in the same order.
 * Nothing is kept between calls. Sizes are not checked, so callers must pass keys and blocks of
 * 16, 24 or 32 bytes.
 */
#include "rijndael_reference.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Adds up shifted copies of a for the set bits of b, reducing by 0x1b whenever the top bit falls
// out: 0x80 times 2 becomes 0x1b.
std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t p = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & (1 << i)) p ^= a;
    a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
  }
  return p;
}

// Searches all byte values for the inverse, then mixes its bits; zero has no inverse and keeps inv
// at 0, which gives 0x63.
std::uint8_t sub(std::uint8_t x) {
  std::uint8_t inv = 0;
  for (int y = 1; y < 256 && x != 0; ++y)
    if (mul(x, static_cast<std::uint8_t>(y)) == 1) inv = static_cast<std::uint8_t>(y);
  std::uint8_t s = 0;
  for (int i = 0; i < 8; ++i) {
    const int bit = ((inv >> i) ^ (inv >> ((i + 4) % 8)) ^ (inv >> ((i + 5) % 8)) ^ (inv >> ((i + 6) % 8)) ^
                     (inv >> ((i + 7) % 8)) ^ (0x63 >> i)) &
                    1;
    s = static_cast<std::uint8_t>(s | (bit << i));
  }
  return s;
}

using State = std::vector<std::vector<std::uint8_t>>;  // [row][column]

}  // namespace

std::string referenceRijndaelEncrypt(const std::string& keyText, const std::string& block) {
  const int nb = static_cast<int>(block.size() / 4);
  const int nk = static_cast<int>(keyText.size() / 4);
  const int nr = std::max(nb, nk) + 6;
  // Rows 1 to 3 rotate by 1, 2, 3 columns, but by 1, 3, 4 when the block has eight.
  const int shift[3] = {1, nb == 8 ? 3 : 2, nb == 8 ? 4 : 3};

  // Key expansion, one 4-byte word per column.
  std::vector<std::vector<std::uint8_t>> w;
  for (int i = 0; i < nk; ++i)
    w.push_back({static_cast<std::uint8_t>(keyText[4 * i]), static_cast<std::uint8_t>(keyText[4 * i + 1]),
                 static_cast<std::uint8_t>(keyText[4 * i + 2]), static_cast<std::uint8_t>(keyText[4 * i + 3])});
  std::uint8_t rcon = 1;
  // One block of key words is needed before the first round and after each one: 4 columns and 10
  // rounds take 44 words.
  for (int i = nk; i < nb * (nr + 1); ++i) {
    std::vector<std::uint8_t> temp = w[i - 1];
    if (i % nk == 0) {
      std::rotate(temp.begin(), temp.begin() + 1, temp.end());
      for (auto& b : temp) b = sub(b);
      temp[0] ^= rcon;
      rcon = mul(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      // This extra substitution applies to 32-byte keys alone, at words 12, 20, 28 and so on.
      for (auto& b : temp) b = sub(b);
    }
    for (int j = 0; j < 4; ++j) temp[j] ^= w[i - nk][j];
    w.push_back(temp);
  }

  State s(4, std::vector<std::uint8_t>(nb));
  for (int c = 0; c < nb; ++c)
    for (int r = 0; r < 4; ++r) s[r][c] = static_cast<std::uint8_t>(block[4 * c + r]);

  auto addRoundKey = [&](int round) {
    for (int c = 0; c < nb; ++c)
      for (int r = 0; r < 4; ++r) s[r][c] ^= w[round * nb + c][r];
  };
  addRoundKey(0);
  for (int round = 1; round <= nr; ++round) {
    for (auto& row : s)
      for (auto& b : row) b = sub(b);
    for (int r = 1; r < 4; ++r) std::rotate(s[r].begin(), s[r].begin() + shift[r - 1], s[r].end());
    if (round != nr)
      for (int c = 0; c < nb; ++c) {
        // The old column is copied first because each new byte depends on all four old ones.
        const std::uint8_t a0 = s[0][c], a1 = s[1][c], a2 = s[2][c], a3 = s[3][c];
        s[0][c] = mul(a0, 2) ^ mul(a1, 3) ^ a2 ^ a3;
        s[1][c] = a0 ^ mul(a1, 2) ^ mul(a2, 3) ^ a3;
        s[2][c] = a0 ^ a1 ^ mul(a2, 2) ^ mul(a3, 3);
        s[3][c] = mul(a0, 3) ^ a1 ^ a2 ^ mul(a3, 2);
      }
    addRoundKey(round);
  }

  std::string out(block.size(), '\0');
  for (int c = 0; c < nb; ++c)
    for (int r = 0; r < 4; ++r) out[4 * c + r] = static_cast<char>(s[r][c]);
  return out;
}
