#include "Rijndael.h"

#include <cstring>

#include "RijndaelTables.h"
#include "secure_wipe.h"

namespace {

constexpr int kMaxColumns = CRijndael::kMaxColumns;
constexpr int kMaxBlock = CRijndael::kMaxBlock;

// The view is unsigned because plain char may be signed: a byte of 0x80 or above would then widen
// with its sign and spoil the words built in load32.
const unsigned char* bytes(const char* p) { return reinterpret_cast<const unsigned char*>(p); }
unsigned char* bytes(char* p) { return reinterpret_cast<unsigned char*>(p); }

// Words are big-endian: byte 4i is the high byte of word i.
std::uint32_t load32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void store32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

std::uint32_t byte0(std::uint32_t w) { return w >> 24; }
std::uint32_t byte1(std::uint32_t w) { return (w >> 16) & 0xff; }
std::uint32_t byte2(std::uint32_t w) { return (w >> 8) & 0xff; }
std::uint32_t byte3(std::uint32_t w) { return w & 0xff; }

// Masks the key itself, so callers may pass a round key shifted right without clearing the higher
// bits.
unsigned char lastByte(const rijndael_detail::Bytes256& box, std::uint32_t index, std::uint32_t key) {
  return static_cast<unsigned char>(box[index] ^ (key & 0xff));
}

// The last round's column: substitution with the round's byte positions.
std::uint32_t lastWord(const rijndael_detail::Bytes256& box, std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                       std::uint32_t w3) {
  return (std::uint32_t(box[byte0(w0)]) << 24) | (std::uint32_t(box[byte1(w1)]) << 16) |
         (std::uint32_t(box[byte2(w2)]) << 8) | box[byte3(w3)];
}

// Equals the larger of key and block length in words, plus 6: a 16-byte key with 24-byte blocks
// gives 6 + 6 = 12 rounds.
int roundsFor(int keylength, int blockSize) {
  if (keylength == 16) return blockSize == 16 ? 10 : (blockSize == 24 ? 12 : 14);
  if (keylength == 24) return blockSize == 32 ? 14 : 12;
  return 14;
}

// The ShiftRows row of the block size: 4, 6 or 8 columns.
int shiftRow(int blockSize) { return blockSize == 16 ? 0 : (blockSize == 24 ? 1 : 2); }

std::uint32_t subWord(std::uint32_t w) {
  return (std::uint32_t(sm_S[byte0(w)]) << 24) | (std::uint32_t(sm_S[byte1(w)]) << 16) |
         (std::uint32_t(sm_S[byte2(w)]) << 8) | sm_S[byte3(w)];
}

// Rotates left by one byte: 0x01020304 becomes 0x02030401.
std::uint32_t rotWord(std::uint32_t w) { return (w << 8) | (w >> 24); }

}  // namespace

// Reads the whole input before writing, so in and out may be the same block.
void CRijndael::encrypt16(const unsigned char* in, unsigned char* out) const {
  std::uint32_t t0 = load32(in) ^ m_Ke[0][0];
  std::uint32_t t1 = load32(in + 4) ^ m_Ke[0][1];
  std::uint32_t t2 = load32(in + 8) ^ m_Ke[0][2];
  std::uint32_t t3 = load32(in + 12) ^ m_Ke[0][3];
  for (int r = 1; r < m_iROUNDS; ++r) {
    const std::uint32_t* k = m_Ke[r];
    // Each new column takes its byte 1, 2 and 3 from the columns one, two and three further on,
    // which is ShiftRows done by choice of index. The results go to a0..a3 first because each of
    // them needs bytes of all four old columns.
    const std::uint32_t a0 = sm_T1[byte0(t0)] ^ sm_T2[byte1(t1)] ^ sm_T3[byte2(t2)] ^ sm_T4[byte3(t3)] ^ k[0];
    const std::uint32_t a1 = sm_T1[byte0(t1)] ^ sm_T2[byte1(t2)] ^ sm_T3[byte2(t3)] ^ sm_T4[byte3(t0)] ^ k[1];
    const std::uint32_t a2 = sm_T1[byte0(t2)] ^ sm_T2[byte1(t3)] ^ sm_T3[byte2(t0)] ^ sm_T4[byte3(t1)] ^ k[2];
    const std::uint32_t a3 = sm_T1[byte0(t3)] ^ sm_T2[byte1(t0)] ^ sm_T3[byte2(t1)] ^ sm_T4[byte3(t2)] ^ k[3];
    t0 = a0;
    t1 = a1;
    t2 = a2;
    t3 = a3;
  }
  // The last round has no MixColumns, so it uses the plain S-box instead of the combined tables.
  const std::uint32_t* k = m_Ke[m_iROUNDS];
  store32(out, lastWord(sm_S, t0, t1, t2, t3) ^ k[0]);
  store32(out + 4, lastWord(sm_S, t1, t2, t3, t0) ^ k[1]);
  store32(out + 8, lastWord(sm_S, t2, t3, t0, t1) ^ k[2]);
  store32(out + 12, lastWord(sm_S, t3, t0, t1, t2) ^ k[3]);
}

void CRijndael::decrypt16(const unsigned char* in, unsigned char* out) const {
  // m_Kd is stored in reverse round order, so row 0 is the last encryption round key and r can
  // count upwards here too.
  std::uint32_t t0 = load32(in) ^ m_Kd[0][0];
  std::uint32_t t1 = load32(in + 4) ^ m_Kd[0][1];
  std::uint32_t t2 = load32(in + 8) ^ m_Kd[0][2];
  std::uint32_t t3 = load32(in + 12) ^ m_Kd[0][3];
  for (int r = 1; r < m_iROUNDS; ++r) {
    const std::uint32_t* k = m_Kd[r];
    // The columns step backwards compared with encrypt16: byte 1 of column 0 comes from column 3,
    // which undoes the shift.
    const std::uint32_t a0 = sm_T5[byte0(t0)] ^ sm_T6[byte1(t3)] ^ sm_T7[byte2(t2)] ^ sm_T8[byte3(t1)] ^ k[0];
    const std::uint32_t a1 = sm_T5[byte0(t1)] ^ sm_T6[byte1(t0)] ^ sm_T7[byte2(t3)] ^ sm_T8[byte3(t2)] ^ k[1];
    const std::uint32_t a2 = sm_T5[byte0(t2)] ^ sm_T6[byte1(t1)] ^ sm_T7[byte2(t0)] ^ sm_T8[byte3(t3)] ^ k[2];
    const std::uint32_t a3 = sm_T5[byte0(t3)] ^ sm_T6[byte1(t2)] ^ sm_T7[byte2(t1)] ^ sm_T8[byte3(t0)] ^ k[3];
    t0 = a0;
    t1 = a1;
    t2 = a2;
    t3 = a3;
  }
  const std::uint32_t* k = m_Kd[m_iROUNDS];
  store32(out, lastWord(sm_Si, t0, t3, t2, t1) ^ k[0]);
  store32(out + 4, lastWord(sm_Si, t1, t0, t3, t2) ^ k[1]);
  store32(out + 8, lastWord(sm_Si, t2, t1, t0, t3) ^ k[2]);
  store32(out + 12, lastWord(sm_Si, t3, t2, t1, t0) ^ k[3]);
}

// The general Rijndael round over 4, 6 or 8 columns; dir 0 encrypts, 1 decrypts.
void CRijndael::generalBlock(const unsigned char* in, unsigned char* out, int dir) const {
  const int bc = m_blockSize / 4;
  const int sc = shiftRow(m_blockSize);
  const int s1 = sm_shifts[sc][1][dir];
  const int s2 = sm_shifts[sc][2][dir];
  const int s3 = sm_shifts[sc][3][dir];
  const auto& keys = dir == 0 ? m_Ke : m_Kd;
  const auto& box = dir == 0 ? sm_S : sm_Si;
  const auto& ta = dir == 0 ? sm_T1 : sm_T5;
  const auto& tb = dir == 0 ? sm_T2 : sm_T6;
  const auto& tc = dir == 0 ? sm_T3 : sm_T7;
  const auto& td = dir == 0 ? sm_T4 : sm_T8;

  std::uint32_t t[kMaxColumns];
  std::uint32_t a[kMaxColumns];
  for (int i = 0; i < bc; ++i) t[i] = load32(in + 4 * i) ^ keys[0][i];
  for (int r = 1; r < m_iROUNDS; ++r) {
    for (int i = 0; i < bc; ++i)
      a[i] = ta[byte0(t[i])] ^ tb[byte1(t[(i + s1) % bc])] ^ tc[byte2(t[(i + s2) % bc])] ^ td[byte3(t[(i + s3) % bc])] ^
             keys[r][i];
    std::memcpy(t, a, sizeof(std::uint32_t) * bc);
  }
  for (int i = 0; i < bc; ++i) {
    const std::uint32_t k = keys[m_iROUNDS][i];
    out[4 * i + 0] = lastByte(box, byte0(t[i]), k >> 24);
    out[4 * i + 1] = lastByte(box, byte1(t[(i + s1) % bc]), k >> 16);
    out[4 * i + 2] = lastByte(box, byte2(t[(i + s2) % bc]), k >> 8);
    out[4 * i + 3] = lastByte(box, byte3(t[(i + s3) % bc]), k);
  }
  wipe::secureWipe(t, sizeof t);
  wipe::secureWipe(a, sizeof a);
}

void CRijndael::encryptOne(const unsigned char* in, unsigned char* out) const {
  if (m_blockSize == 16)
    encrypt16(in, out);
  else
    generalBlock(in, out, 0);
}

void CRijndael::decryptOne(const unsigned char* in, unsigned char* out) const {
  if (m_blockSize == 16)
    decrypt16(in, out);
  else
    generalBlock(in, out, 1);
}

void CRijndael::MakeKey(const char* key, const char* chain, int keylength, int blockSize) {
  // Everything, not only rows 0..R: nothing of a longer earlier key stays behind.
  WipeKey();
  m_keylength = keylength;
  m_blockSize = blockSize;
  std::memcpy(m_chain0, chain, blockSize);
  std::memcpy(m_chain, chain, blockSize);
  m_iROUNDS = roundsFor(keylength, blockSize);

  const int bc = blockSize / 4;
  const int kc = keylength / 4;
  const int roundKeyCount = (m_iROUNDS + 1) * bc;
  std::uint32_t tk[kMaxColumns];
  for (int i = 0; i < kc; ++i) tk[i] = load32(bytes(key) + 4 * i);

  int t = 0;
  auto place = [&] {
    for (int j = 0; j < kc && t < roundKeyCount; ++j, ++t) {
      m_Ke[t / bc][t % bc] = tk[j];
      m_Kd[m_iROUNDS - t / bc][t % bc] = tk[j];
    }
  };
  place();
  int rconPointer = 0;
  while (t < roundKeyCount) {
    tk[0] ^= subWord(rotWord(tk[kc - 1])) ^ (std::uint32_t(sm_rcon[rconPointer++]) << 24);
    if (kc != 8) {
      for (int i = 1; i < kc; ++i) tk[i] ^= tk[i - 1];
    } else {
      for (int i = 1; i < kc / 2; ++i) tk[i] ^= tk[i - 1];
      tk[kc / 2] ^= subWord(tk[kc / 2 - 1]);
      for (int i = kc / 2 + 1; i < kc; ++i) tk[i] ^= tk[i - 1];
    }
    place();
  }
  wipe::secureWipe(tk, sizeof tk);

  // Equivalent inverse cipher: InvMixColumns on the inner decryption round keys.
  for (int r = 1; r < m_iROUNDS; ++r)
    for (int j = 0; j < bc; ++j) {
      const std::uint32_t w = m_Kd[r][j];
      m_Kd[r][j] = sm_U1[byte0(w)] ^ sm_U2[byte1(w)] ^ sm_U3[byte2(w)] ^ sm_U4[byte3(w)];
    }
  m_bKeyInit = true;
}

void CRijndael::WipeKey() {
  m_bKeyInit = false;
  m_keylength = 0;
  m_blockSize = 0;
  m_iROUNDS = 0;
  wipe::secureWipe(m_Ke, sizeof m_Ke);
  wipe::secureWipe(m_Kd, sizeof m_Kd);
  wipe::secureWipe(m_chain0, sizeof m_chain0);
  wipe::secureWipe(m_chain, sizeof m_chain);
}

void CRijndael::DefEncryptBlock(const char* in, char* result) const {
  if (m_bKeyInit) encrypt16(bytes(in), bytes(result));
}

void CRijndael::DefDecryptBlock(const char* in, char* result) const {
  if (m_bKeyInit) decrypt16(bytes(in), bytes(result));
}

void CRijndael::EncryptBlock(const char* in, char* result) const {
  if (m_bKeyInit) encryptOne(bytes(in), bytes(result));
}

void CRijndael::DecryptBlock(const char* in, char* result) const {
  if (m_bKeyInit) decryptOne(bytes(in), bytes(result));
}

void CRijndael::Encrypt(const char* inText, char* resultText, std::size_t n, RijndaelMode mode) {
  if (!m_bKeyInit) return;
  const std::size_t bs = static_cast<std::size_t>(m_blockSize);
  const std::size_t blocks = n / bs;
  const unsigned char* in = bytes(inText);
  unsigned char* out = bytes(resultText);
  unsigned char pad[kMaxBlock];  // the CFB keystream

  switch (mode) {
    case RijndaelECB:
      for (std::size_t b = 0; b < blocks; ++b, in += bs, out += bs) encryptOne(in, out);
      break;
    case RijndaelCBC:
      for (std::size_t b = 0; b < blocks; ++b, in += bs, out += bs) {
        for (std::size_t i = 0; i < bs; ++i) m_chain[i] ^= in[i];
        encryptOne(m_chain, out);
        std::memcpy(m_chain, out, bs);
      }
      break;
    case RijndaelCFB:
      for (std::size_t b = 0; b < blocks; ++b, in += bs, out += bs) {
        encryptOne(m_chain, pad);
        for (std::size_t i = 0; i < bs; ++i) out[i] = pad[i] ^ in[i];
        std::memcpy(m_chain, out, bs);
      }
      wipe::secureWipe(pad, sizeof pad);
      break;
  }
}

void CRijndael::Decrypt(const char* inText, char* resultText, std::size_t n, RijndaelMode mode) {
  if (!m_bKeyInit) return;
  const std::size_t bs = static_cast<std::size_t>(m_blockSize);
  const std::size_t blocks = n / bs;
  const unsigned char* in = bytes(inText);
  unsigned char* out = bytes(resultText);
  unsigned char work[kMaxBlock];  // CBC: the input, in case out overwrites it; CFB: the keystream

  switch (mode) {
    case RijndaelECB:
      for (std::size_t b = 0; b < blocks; ++b, in += bs, out += bs) decryptOne(in, out);
      break;
    case RijndaelCBC:
      for (std::size_t b = 0; b < blocks; ++b, in += bs, out += bs) {
        std::memcpy(work, in, bs);
        decryptOne(work, out);
        for (std::size_t i = 0; i < bs; ++i) out[i] ^= m_chain[i];
        std::memcpy(m_chain, work, bs);
      }
      wipe::secureWipe(work, sizeof work);
      break;
    case RijndaelCFB:
      for (std::size_t b = 0; b < blocks; ++b, in += bs, out += bs) {
        encryptOne(m_chain, work);
        std::memcpy(m_chain, in, bs);
        for (std::size_t i = 0; i < bs; ++i) out[i] = work[i] ^ m_chain[i];
      }
      wipe::secureWipe(work, sizeof work);
      break;
  }
}

// Copies the full 32 bytes whatever the block size; those past the block are zero in both arrays
// since MakeKey wipes them first.
void CRijndael::ResetChain() { std::memcpy(m_chain, m_chain0, sizeof m_chain); }

void CRijndael::Xor(char* buff, const char* chain) const {
  if (!m_bKeyInit) return;
  for (int i = 0; i < m_blockSize; ++i) buff[i] = static_cast<char>(buff[i] ^ chain[i]);
}
