// How a card operation ended: where its code came from and the raw code.
// Card access and card operations return it and never turn it into a number
// or a message themselves; the status table (card_status.h) does that once,
// where the outcome leaves for the page. It does not convert to a number, so
// an outcome the page never sees, or one converted twice, does not compile.
#pragma once

#include <cstdint>

enum class CardSource : uint8_t {
  Program,     // a code of this program (kStatus*), 0 for success
  StatusWord,  // the card's status word, SW1 SW2
  Pcsc,        // a code of the PC/SC service
};

// The PC/SC codes the layers above card access name. They are the values of
// the platform's SCARD_* of the same meaning (card_status.cpp checks them),
// so no layer above needs the PC/SC headers.
enum class PcscCode : uint32_t {
  InternalError = 0x80100001,
  InvalidParameter = 0x80100004,
  NoMemory = 0x80100006,
  InsufficientBuffer = 0x80100008,
  CommError = 0x80100013,
  InvalidHandle = 0x80100003,
  SharingViolation = 0x8010000B,
  NoSmartcard = 0x8010000C,
  ReaderUnavailable = 0x80100017,
  ResetCard = 0x80100068,
  RemovedCard = 0x80100069,
  Cancelled = 0x80100002,
  UnknownReader = 0x80100009,
  Timeout = 0x8010000A,
  NoReadersAvailable = 0x8010002E,
};

// Card status words with a meaning of their own.
enum : int32_t {
  kSwSuccess = 0x9000,
  kSwAlsoSuccess = 0x6602,  // counted as success by the exchange (TransmitCommand)
  kSwPinError = 0x6608,
  kSwPinNotVerified = 0x6610,
  kSwCardLocked = 0x6620,
  kSwUserCancel = 0x69F0,
  kSwPadNoAnswer = 0x6400,  // a PIN pad gave up waiting for the PIN or the confirmation
};

class [[nodiscard]] CardOutcome {
 public:
  static constexpr CardOutcome success() { return {CardSource::Program, 0, false}; }
  static constexpr CardOutcome program(int64_t code) {
    return {CardSource::Program, static_cast<uint32_t>(code), false};
  }
  // 90 00 is success; every other word, 66 02 included, is the card's answer as it is.
  static constexpr CardOutcome statusWord(int32_t sw) {
    return sw == kSwSuccess ? success() : CardOutcome{CardSource::StatusWord, static_cast<uint32_t>(sw), false};
  }
  // The service's return value; 0 (SCARD_S_SUCCESS) is success.
  static constexpr CardOutcome pcsc(int64_t code) {
    return code == 0 ? success() : CardOutcome{CardSource::Pcsc, static_cast<uint32_t>(code), false};
  }
  static constexpr CardOutcome pcsc(PcscCode code) { return pcsc(static_cast<int64_t>(code)); }

  // The same outcome, given to the page as its raw code without a message:
  // ErrorInfo keeps what it held.
  constexpr CardOutcome silent() const { return {source_, raw_, true}; }

  constexpr bool ok() const { return raw_ == 0; }
  constexpr CardSource source() const { return source_; }
  constexpr uint32_t raw() const { return raw_; }
  constexpr bool isSilent() const { return silent_; }
  // Same source and code, whether silent or not.
  constexpr bool is(CardOutcome other) const { return source_ == other.source_ && raw_ == other.raw_; }

 private:
  constexpr CardOutcome(CardSource source, uint32_t raw, bool silent) : source_(source), raw_(raw), silent_(silent) {}

  CardSource source_;
  uint32_t raw_;
  bool silent_;
};
