// One command/response exchange with the card.
#include <PCSC/winscard.h>

#include <cstring>

#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_response.h"
#include "hex_text.h"

namespace {

constexpr DWORD kOfferedReceiveLength = 272;

// Appends one byte decoded from a 2-character hex field; false when it is not one.
bool putByte(const char* field, int& length) {
  if (!card_IsHexText(field, 1)) return false;
  ACSII2BYTE(field, &cardContext.SendBuffer[length], 1);
  ++length;
  return true;
}

// Builds the command in SendBuffer; returns its length, or -1 for malformed fields.
int buildCommand(const char* CLA, const char* INS, const char* P1, const char* P2, const char* Lc,
                 const char* Data, const char* Le) {
  int length = 0;
  for (const char* field : {CLA, INS, P1, P2})
    if (!putByte(field, length)) return -1;
  if (Lc) {
    if (!putByte(Lc, length)) return -1;
    const int lc = cardContext.SendBuffer[length - 1];
    // Data must hold at least 2 x Lc hex digits; further characters are ignored.
    if (!card_IsHexText(Data, lc)) return -1;
    ACSII2BYTE(Data, &cardContext.SendBuffer[length], lc);
    length += lc;
  }
  if (Le && !putByte(Le, length)) return -1;
  return length;
}

}  // namespace

CardOutcome TransmitCommand(const char* CLA, const char* INS, const char* P1, const char* P2,
                            const char* Lc, const char* Data, const char* Le) {
  cardContext.RecvLength = kOfferedReceiveLength;
  std::memset(cardContext.SendBuffer, 0, sizeof cardContext.SendBuffer);
  std::memset(cardContext.RecvBuffer, 0, sizeof cardContext.RecvBuffer);

  const int sendLength = buildCommand(CLA, INS, P1, P2, Lc, Data, Le);
  if (sendLength < 0) return CardOutcome::pcsc(SCARD_E_INVALID_PARAMETER);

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

namespace {
// An empty field is absent.
template <std::size_t N>
const char* present(const FixedText<N>& field) {
  return field.empty() ? nullptr : field.c_str();
}
}  // namespace

CardOutcome TransmitCommand(const CardApdu& c) {
  return TransmitCommand(present(c.CLA), present(c.INS), present(c.P1), present(c.P2), present(c.Lc),
                         present(c.Data), present(c.Le));
}
