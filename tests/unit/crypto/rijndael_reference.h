// A byte-at-a-time Rijndael written straight from the cipher's definition
// (SubBytes, ShiftRows, MixColumns, AddRoundKey over Nb columns), with no
// tables shared with the unit under test. It is the reference for block
// sizes that no library offers.
#pragma once

#include <string>

// Encrypts one block of block.size() bytes (16, 24 or 32) under key (16, 24 or 32 bytes).
std::string referenceRijndaelEncrypt(const std::string& key, const std::string& block);
