// The bytes of one command on their way to the reader. A command may carry a
// PIN block or a key: the buffer is the exchange's own and is wiped, once,
// when the exchange ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "card_commands.h"

namespace pcsc {

class SendBuffer {
 public:
  // Header, Lc and data, Le: the longest a CardApdu makes.
  static constexpr std::size_t kCapacity = 4 + 1 + CardApdu::kMaxData + 1;

  explicit SendBuffer(const CardApdu& command);
  ~SendBuffer();
  SendBuffer(const SendBuffer&) = delete;
  SendBuffer& operator=(const SendBuffer&) = delete;

  std::span<const uint8_t> bytes() const { return {bytes_.data(), length_}; }

 private:
  std::array<uint8_t, kCapacity> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace pcsc
