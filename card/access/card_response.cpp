#include "card_response.h"

#include <algorithm>
#include <cstring>

#include "secure_wipe.h"

CardResponse CardResponse::answered(std::span<const uint8_t> bytes) {
  CardResponse r;
  r.length_ = std::min(bytes.size(), kCapacity);
  if (r.length_) std::memcpy(r.bytes_.data(), bytes.data(), r.length_);
  if (!r.hasAnswer()) {
    r.outcome_ = CardOutcome::pcsc(PcscCode::CommError);
    return r;
  }
  const int32_t sw = r.statusWord();
  r.outcome_ = sw == kSwAlsoSuccess ? CardOutcome::success() : CardOutcome::statusWord(sw);
  return r;
}

CardResponse::~CardResponse() { wipe::secureWipe(bytes_.data(), bytes_.size()); }

int32_t CardResponse::statusWord() const {
  if (!hasAnswer()) return 0;
  return bytes_[length_ - 2] * 256 + bytes_[length_ - 1];
}

std::span<const uint8_t> CardResponse::data() const {
  return {bytes_.data(), hasAnswer() ? length_ - 2 : 0};
}

std::string_view CardResponse::text(std::size_t from, std::size_t length) const {
  const std::span<const uint8_t> d = data();
  if (from >= d.size()) return {};
  const auto* start = reinterpret_cast<const char*>(d.data() + from);
  const std::size_t n = strnlen(start, std::min(length, d.size() - from));
  return {start, n};
}

CardOutcome pcsc::shortAnswer() { return CardOutcome::pcsc(PcscCode::CommError); }
