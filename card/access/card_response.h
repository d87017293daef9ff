// The card's answer to one command, handed back as a value: its bytes with
// the status word at the end, and what the exchange counts it as. Nothing is
// left behind for a later step to read again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "card_outcome.h"

class CardResponse {
 public:
  // What the exchange offers the reader to answer into.
  static constexpr std::size_t kCapacity = 272;

  // No answer: the exchange failed, or nothing was sent (outcome as given).
  explicit CardResponse(CardOutcome outcome) : outcome_(outcome) {}
  // An answer as the reader gave it; fewer than 2 bytes hold no status word
  // (the card pulled out mid-exchange can look like this): a failed exchange.
  // More than kCapacity bytes are cut to it.
  static CardResponse answered(std::span<const uint8_t> bytes);

  CardResponse(const CardResponse&) = default;
  CardResponse& operator=(const CardResponse&) = default;
  ~CardResponse();

  // Success for 90 00 and 66 02; the card's status word for any other; the
  // PC/SC code when the exchange failed.
  CardOutcome outcome() const { return outcome_; }
  bool ok() const { return outcome_.ok(); }
  bool hasAnswer() const { return length_ >= 2; }
  // SW1 SW2 as a number; 0 without an answer.
  int32_t statusWord() const;
  // The answer's data, its status word apart.
  std::span<const uint8_t> data() const;
  bool hasData() const { return !data().empty(); }
  // The data holds at least this many bytes.
  bool holds(std::size_t bytes) const { return data().size() >= bytes; }
  // Data bytes [from, from + length) as characters, ending at the first zero
  // byte or the end of the data.
  std::string_view text(std::size_t from, std::size_t length) const;
  // Byte at of the whole answer, status word included; 0 past its end.
  uint8_t byteAt(std::size_t at) const { return at < length_ ? bytes_[at] : 0; }

 private:
  CardResponse() = default;

  std::array<uint8_t, kCapacity> bytes_{};
  std::size_t length_ = 0;
  CardOutcome outcome_ = CardOutcome::pcsc(PcscCode::CommError);
};

namespace pcsc {

// The outcome of an answer too short for the fields cut from it at fixed
// offsets (0x80100013, the failed exchange's code; nothing is cut from it).
CardOutcome shortAnswer();

}  // namespace pcsc
