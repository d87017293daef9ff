// One command/response exchange with the card.
#include <PCSC/winscard.h>

#include <cstring>

#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_response.h"
#include "hex.h"

namespace {

constexpr DWORD kOfferedReceiveLength = 272;

// One byte of a 2-character hex field.
bool byteOf(const char* field, uint8_t* out) {
  if (!hex::isHexText(field, 1)) return false;
  hex::decode(field, out, 1);
  return true;
}

// Puts the command in SendBuffer; its length.
int putCommand(const CardApdu& c) {
  uint8_t* out = cardContext.SendBuffer;
  int length = 0;
  for (uint8_t b : {c.CLA, c.INS, c.P1, c.P2}) out[length++] = b;
  const std::span<const uint8_t> data = c.data();
  if (!data.empty()) {
    out[length++] = static_cast<uint8_t>(data.size());
    std::memcpy(out + length, data.data(), data.size());
    length += static_cast<int>(data.size());
  }
  if (c.Le) out[length++] = *c.Le;
  return length;
}

}  // namespace

CardOutcome TransmitCommand(const CardApdu& c) {
  cardContext.RecvLength = kOfferedReceiveLength;
  std::memset(cardContext.SendBuffer, 0, sizeof cardContext.SendBuffer);
  std::memset(cardContext.RecvBuffer, 0, sizeof cardContext.RecvBuffer);
  if (c.malformed) return CardOutcome::pcsc(SCARD_E_INVALID_PARAMETER);
  const int sendLength = putCommand(c);

  SCARD_IO_REQUEST sendHeader{};
  sendHeader.dwProtocol = static_cast<DWORD>(cardContext.card_Protocol);
  sendHeader.cbPciLength = sizeof(SCARD_IO_REQUEST);
  DWORD received = kOfferedReceiveLength;
  const LONG rv = SCardTransmit(cardContext.hCard1, &sendHeader, cardContext.SendBuffer,
                                static_cast<DWORD>(sendLength), nullptr, cardContext.RecvBuffer, &received);
  if (received > kOfferedReceiveLength) received = kOfferedReceiveLength;
  cardContext.RecvLength = static_cast<int32_t>(received);
  if (rv != SCARD_S_SUCCESS) return CardOutcome::pcsc(rv);
  // A reply without a status word (the card pulled out mid-exchange can look
  // like this) is a failed exchange, never read as a status word.
  if (received < 2) return CardOutcome::pcsc(SCARD_F_COMM_ERROR);

  card_RetSW12();
  const int32_t sw = card_get_SW12Code();
  if (sw == kSwAlsoSuccess) return CardOutcome::success();
  return CardOutcome::statusWord(sw);
}

CardOutcome TransmitCommand(const char* CLA, const char* INS, const char* P1, const char* P2,
                            const char* Lc, const char* Data, const char* Le) {
  CardApdu c;
  c.malformed = !byteOf(CLA, &c.CLA) || !byteOf(INS, &c.INS) || !byteOf(P1, &c.P1) || !byteOf(P2, &c.P2);
  if (Lc) {
    uint8_t lc = 0;
    // Data must hold at least 2 x Lc hex digits; further characters are ignored.
    if (!byteOf(Lc, &lc) || !hex::isHexText(Data, lc)) {
      c.malformed = true;
    } else {
      uint8_t data[CardApdu::kMaxData];
      hex::decode(Data, data, lc);
      c.setData(std::span(data, lc));
      secure_wipe(data, sizeof data);
    }
  }
  if (Le) {
    uint8_t le = 0;
    if (byteOf(Le, &le))
      c.Le = le;
    else
      c.malformed = true;
  }
  return TransmitCommand(c);
}
