// Status codes: every outcome is a CardStatus plus its message in strError.
#pragma once

#include <cstdint>

using CardStatus = int64_t;

// Program codes raised by the card operations.
enum : int64_t {
  kStatusUrlRefused = 5004,
  kStatusNoContext = 5011,
  kStatusNoCard = 5013,
  kStatusNotConnected = 5021,
  kStatusCardChanged = 5035,
  kStatusUserCancel = 5036,
  kStatusUserTimeout = 5037,
  kStatusNoSuchAccount = 5038,
  kStatusBadReaderName = 5041,
  kStatusBadReaderType = 5042,
  kStatusPinTooLong = 6002,
};

// Writes the message of code into strError and returns the normalised status.
int64_t card_pcsc_stringify_error(int64_t code);

// Status word of the last response, as text in shSW12 and as a number.
bool card_RetSW12();
int32_t card_get_SW12Code();
bool card_get_shSW12(char* destination, uint32_t capacity);
// A copy of strError from the browser's allocator.
char* card_get_ErrorInfo();
