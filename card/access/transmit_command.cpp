// One command/response exchange with the card.
#include <PCSC/winscard.h>

#include <algorithm>
#include <array>

#include "card_commands.h"
#include "card_context.h"
#include "card_response.h"
#include "hex.h"
#include "send_buffer.h"

CardResponse TransmitCommand(const CardApdu& c) {
  if (c.malformed) return CardResponse(CardOutcome::pcsc(SCARD_E_INVALID_PARAMETER));
  const pcsc::SendBuffer command(c);

  SCARD_IO_REQUEST sendHeader{};
  sendHeader.dwProtocol = static_cast<DWORD>(cardContext.card_Protocol);
  sendHeader.cbPciLength = sizeof(SCARD_IO_REQUEST);
  std::array<uint8_t, CardResponse::kCapacity> answer{};
  DWORD received = answer.size();
  const LONG rv = SCardTransmit(cardContext.hCard1, &sendHeader, command.bytes().data(),
                                static_cast<DWORD>(command.bytes().size()), nullptr, answer.data(), &received);
  if (rv != SCARD_S_SUCCESS) return CardResponse(CardOutcome::pcsc(rv));
  const CardResponse response = CardResponse::answered(std::span(answer.data(), std::min<std::size_t>(received, answer.size())));
  if (response.hasAnswer()) {
    const int32_t word = response.statusWord();
    const uint8_t sw[2] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    char text[5];
    card_EncodeHex(sw, 2, text);
    cardContext.shSW12.set(text);
  }
  return response;
}
