/*
 * Lays a command out as one run of bytes in a fixed array, and clears that array and its length on
 * destruction.
 */
#include "send_buffer.h"

#include <cstring>

#include "secure_wipe.h"

namespace pcsc {

SendBuffer::SendBuffer(const CardApdu& c) {
  for (uint8_t b : {c.CLA, c.INS, c.P1, c.P2}) bytes_[length_++] = b;
  const std::span<const uint8_t> data = c.data();
  // Without data there is no Lc byte either: a bare header stays four bytes.
  if (!data.empty()) {
    bytes_[length_++] = static_cast<uint8_t>(data.size());
    std::memcpy(bytes_.data() + length_, data.data(), data.size());
    length_ += data.size();
  }
  if (c.Le) bytes_[length_++] = *c.Le;
}

SendBuffer::~SendBuffer() {
  wipe::secureWipe(bytes_.data(), bytes_.size());
  wipe::secureWipe(&length_, sizeof length_);
}

}  // namespace pcsc
