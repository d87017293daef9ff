#include "card_commands.h"

#include <cstring>
#include <string>

#include "card_access.h"
#include "hex.h"

namespace {

constexpr uint8_t kApplicationName[] = {0xA0, 0x00, 0x00, 0x01, 0x72, 0x95, 0x00, 0x01};
// The reader's own PIN change is asked for with this data in place of a block.
constexpr uint8_t kChangeOnReaderData[] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};

constexpr uint8_t byteOf(int value) { return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu); }

// CLA 00 and the instruction; P1, P2 as given.
CardApdu command(uint8_t ins, uint8_t p1, uint8_t p2) { return CardApdu(0x00, ins, p1, p2); }

CardApdu withData(CardApdu c, std::span<const uint8_t> data) {
  c.setData(data);
  return c;
}

// The first n bytes of hex text; none when it does not begin with 2n hex digits.
std::optional<std::array<uint8_t, CardApdu::kMaxData>> hexBytes(const char* text, int n) {
  if (!text || n < 0 || n > static_cast<int>(CardApdu::kMaxData) || !hex::isHexText(text, n)) return std::nullopt;
  std::array<uint8_t, CardApdu::kMaxData> bytes{};
  hex::decode(text, bytes.data(), n);
  return bytes;
}

// The first n bytes of hex text as the command's data; malformed when the
// text does not begin with 2n hex digits.
CardApdu withHex(CardApdu c, const char* text, int n) {
  auto bytes = hexBytes(text, n);
  if (!bytes) {
    c.malformed = true;
    return c;
  }
  c.setData(std::span(bytes->data(), static_cast<std::size_t>(n)));
  wipe::secureWipe(bytes->data(), bytes->size());
  return c;
}

// A PIN block's 8 bytes (a PIN of other characters than hex digits makes no
// block the card can take).
CardApdu withBlock(CardApdu c, const PinBlock& block) {
  if (!block.usable()) {
    c.malformed = true;
    return c;
  }
  return withData(c, block.bytes());
}

CardApdu withFile(CardApdu c, FileId file) {
  const uint8_t id[] = {file.high, file.low};
  return withData(c, id);
}

}  // namespace

bool CardApdu::setData(std::span<const uint8_t> data) {
  if (data.size() > kMaxData) return false;
  wipe::secureWipe(data_.data(), data_.size());
  if (!data.empty()) std::memcpy(data_.data(), data.data(), data.size());
  length_ = data.size();
  return true;
}

namespace apdu {

CardApdu selectApplication() {
  CardApdu c = withData(command(0xA4, 0x04, 0x00), kApplicationName);
  c.Le = 0x00;
  return c;
}

CardApdu selectFile(FileId file) { return withFile(command(0xA4, 0x02, 0x00), file); }

CardApdu readRecord(int record) {
  CardApdu c = command(0xB2, byteOf(record), 0x04);
  c.Le = 0x00;
  return c;
}

CardApdu readBinary(int length) {
  CardApdu c = command(0xB0, 0x00, 0x00);
  c.Le = byteOf(length);
  return c;
}

CardApdu verify(const PinBlock& block) { return withBlock(command(0x20, 0x00, 0x10), block); }

CardApdu verifyOnReader() { return CardApdu(0x80, 0x20, 0x00, 0x10); }

CardApdu verifyOnPad() {
  const PinBlock allF;
  return verify(allF);
}

CardApdu changeOnReader() { return withData(command(0x20, 0x00, 0x10), kChangeOnReaderData); }

CardApdu writeRecord(int record, std::span<const uint8_t> data) {
  return withData(command(0xD2, byteOf(record), 0x04), data);
}

CardApdu writeRecord(int record, int bytes, const char* dataHex) {
  return withHex(command(0xD2, byteOf(record), 0x04), dataHex, bytes);
}

CardApdu writePin(const PinBlock& block) { return withBlock(command(0xD2, 0x01, 0x04), block); }

CardApdu tac(std::string_view text) {
  CardApdu c = command(0xE2, 0x10, 0x80);
  c.Le = 0x00;
  if (text.size() > CardApdu::kMaxData) return c;
  c.setData(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return c;
}

CardApdu challenge() {
  CardApdu c = command(0x86, 0x00, 0x00);
  c.Le = 0x08;
  return c;
}

CardApdu externalAuthenticate(CardKey key, const char* keyHex) {
  return withHex(command(0x82, 0x00, key == CardKey::Activation ? 0x20 : 0x18), keyHex, 8);
}

CardApdu resetRetryCounter(FileId file) { return withFile(command(0x2C, 0x00, 0x00), file); }

}  // namespace apdu
