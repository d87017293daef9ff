// Rijndael block cipher (AES for 16-byte blocks). A CRijndael is one key
// schedule: made where its key is known, handed to whatever encrypts with it,
// and wiped when it goes out of scope. It cannot be copied, so no second copy
// of a schedule is left behind to wipe.
//
// Nothing is reported. Callers keep to: key length and block size each 16, 24
// or 32; buffers at least as long as the processed length. Before a key is
// made (or after WipeKey) the block and mode operations write nothing. Only
// whole blocks are processed: the bytes of a trailing partial block are
// neither read nor written. Input and output may be the same buffer; other
// overlaps are not supported.
#pragma once

#include <cstddef>
#include <cstdint>

// Chaining modes of Encrypt and Decrypt. Only these three: a number is not
// taken for a mode.
enum RijndaelMode : std::uint8_t {
  RijndaelECB,
  RijndaelCBC,
  RijndaelCFB,
};

class CRijndael {
 public:
  // No key yet: every operation writes nothing.
  CRijndael() = default;
  // A schedule of key, as MakeKey makes it.
  CRijndael(const char* key, const char* chain, int keylength = 16, int blockSize = 16) {
    MakeKey(key, chain, keylength, blockSize);
  }
  ~CRijndael() { WipeKey(); }
  CRijndael(const CRijndael&) = delete;
  CRijndael& operator=(const CRijndael&) = delete;

  // Sets up a key, replacing any earlier one completely. Reads keylength bytes
  // of key and blockSize bytes of chain; the chain becomes both the initial and
  // the working chain value.
  void MakeKey(const char* key, const char* chain, int keylength = 16, int blockSize = 16);

  // Zeroes the schedule and both chain values; no key is left.
  void WipeKey();

  bool HasKey() const { return m_bKeyInit; }

  // One 16-byte block (the key must have 16-byte blocks).
  void DefEncryptBlock(const char* in, char* result) const;
  void DefDecryptBlock(const char* in, char* result) const;

  // One block of the key's block size.
  void EncryptBlock(const char* in, char* result) const;
  void DecryptBlock(const char* in, char* result) const;

  // The whole blocks of n bytes in the given mode. CBC and CFB carry the chain
  // across calls until ResetChain or the next MakeKey; ECB leaves it alone.
  // The keystream and work blocks are wiped before they return.
  void Encrypt(const char* in, char* result, std::size_t n, RijndaelMode mode = RijndaelECB);
  void Decrypt(const char* in, char* result, std::size_t n, RijndaelMode mode = RijndaelECB);

  // Copies the initial chain value over the working one.
  void ResetChain();

  // buff ^= chain over one block; does nothing while no key is made.
  void Xor(char* buff, const char* chain) const;

  int GetKeyLength() const { return m_keylength; }
  int GetBlockSize() const { return m_blockSize; }
  int GetRounds() const { return m_iROUNDS; }

  static constexpr int kMaxRounds = 14;
  static constexpr int kMaxColumns = 8;
  static constexpr int kMaxBlock = 32;

 private:
  void encryptOne(const unsigned char* in, unsigned char* out) const;
  void decryptOne(const unsigned char* in, unsigned char* out) const;
  void encrypt16(const unsigned char* in, unsigned char* out) const;
  void decrypt16(const unsigned char* in, unsigned char* out) const;
  void generalBlock(const unsigned char* in, unsigned char* out, int dir) const;

  bool m_bKeyInit = false;
  int m_keylength = 0;
  int m_blockSize = 0;
  int m_iROUNDS = 0;
  std::uint32_t m_Ke[kMaxRounds + 1][kMaxColumns] = {};
  std::uint32_t m_Kd[kMaxRounds + 1][kMaxColumns] = {};
  unsigned char m_chain0[kMaxBlock] = {};
  unsigned char m_chain[kMaxBlock] = {};
};
