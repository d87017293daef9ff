// Rijndael block cipher (AES for 16-byte blocks) over one module-wide key state.
//
// There is one cipher instance for the whole module: a key set up by MakeKey
// stays current for every later call until the next MakeKey. Nothing here is
// thread-safe; every caller runs on the one thread of the card operations.
//
// Nothing is reported. Callers keep to: key length and block size each 16, 24
// or 32; buffers at least as long as the processed length. Before any key is
// made (or after CRijndael or WipeKey) the block and mode operations write
// nothing. Only whole blocks are processed: the bytes of a trailing partial
// block are neither read nor written. Input and output may be the same
// buffer; other overlaps are not supported.
#pragma once

#include <cstddef>

// Chaining modes of Encrypt and Decrypt; any other value also means ECB.
enum RijndaelMode : int {
    RijndaelECB = 0,
    RijndaelCBC = 1,
    RijndaelCFB = 2,
};

// Clears the key-made flag, as at load.
void CRijndael();

// Sets up a key, replacing any earlier one. Reads keylength bytes of key and
// blockSize bytes of chain; the chain becomes both the initial and the working
// chain value.
void MakeKey(const char* key, const char* chain, int keylength = 16, int blockSize = 16);

// One 16-byte block with the current key (which must have 16-byte blocks).
void DefEncryptBlock(const char* in, char* result);
void DefDecryptBlock(const char* in, char* result);

// One block of the current block size.
void EncryptBlock(const char* in, char* result);
void DecryptBlock(const char* in, char* result);

// The whole blocks of n bytes in the given mode. CBC and CFB carry the chain
// across calls until ResetChain or the next MakeKey; ECB leaves it alone.
void Encrypt(const char* in, char* result, std::size_t n, int iMode = RijndaelECB);
void Decrypt(const char* in, char* result, std::size_t n, int iMode = RijndaelECB);

// Copies the initial chain value over the working one.
void ResetChain();

// buff ^= chain over one block; does nothing while no key is made.
void Xor(char* buff, const char* chain);

int GetKeyLength();
int GetBlockSize();
int GetRounds();

// Zeroes the key schedule and both chain values and clears the key-made flag,
// so that a key need not linger in memory once its user is done with it.
void WipeKey();
