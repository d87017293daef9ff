#include "card_commands.h"

#include <cstdint>
#include <cstdio>

#include "card_access.h"
#include "hex.h"

namespace {

constexpr const char* kApplicationName = "A000000172950001";
// The reader's own PIN change is asked for with this data in place of a block.
constexpr const char* kChangeOnReaderData = "F0F0F0F0F0F0F0F0";

FixedText<3> byteHex(int value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value) & 0xFFu);
  return FixedText<3>(text);
}

// CLA 00 and the instruction; P1, P2 as given.
CardApdu command(const char* ins, const char* p1, const char* p2) {
  CardApdu c;
  c.CLA.set("00");
  c.INS.set(ins);
  c.P1.set(p1);
  c.P2.set(p2);
  return c;
}

CardApdu withData(CardApdu c, int bytes, const char* dataHex) {
  c.Lc = byteHex(bytes);
  c.Data.set_cut(dataHex ? dataHex : "");
  return c;
}

}  // namespace

namespace apdu {

CardApdu selectApplication() {
  CardApdu c = withData(command("A4", "04", "00"), 8, kApplicationName);
  c.Le.set("00");
  return c;
}

CardApdu selectFile(const char* fileId) { return withData(command("A4", "02", "00"), 2, fileId); }

CardApdu readRecord(int record) {
  CardApdu c = command("B2", byteHex(record).c_str(), "04");
  c.Le.set("00");
  return c;
}

CardApdu readBinary(int length) {
  CardApdu c = command("B0", "00", "00");
  c.Le = byteHex(length);
  return c;
}

CardApdu verify(const PinBlock& block) { return withData(command("20", "00", "10"), 8, block.hex()); }

CardApdu verifyOnReader() {
  CardApdu c = command("20", "00", "10");
  c.CLA.set("80");
  return c;
}

CardApdu changeOnReader() { return withData(command("20", "00", "10"), 8, kChangeOnReaderData); }

CardApdu writeRecord(int record, int bytes, const char* dataHex) {
  return withData(command("D2", byteHex(record).c_str(), "04"), bytes, dataHex);
}

CardApdu writePin(const PinBlock& block) { return writeRecord(1, 8, block.hex()); }

CardApdu tac(std::string_view text) {
  CardApdu c = command("E2", "10", "80");
  c.Le.set("00");
  if (text.size() > 255) return c;
  char data[2 * 255 + 1];
  card_EncodeHex(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), data);
  return withData(c, static_cast<int>(text.size()), data);
}

CardApdu challenge() {
  CardApdu c = command("86", "00", "00");
  c.Le.set("08");
  return c;
}

CardApdu externalAuthenticate(CardKey key, const char* keyHex) {
  return withData(command("82", "00", key == CardKey::Activation ? "20" : "18"), 8, keyHex);
}

CardApdu resetRetryCounter(const char* fileId) { return withData(command("2C", "00", "00"), 2, fileId); }

}  // namespace apdu
