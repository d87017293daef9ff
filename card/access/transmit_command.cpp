// One command/response exchange with the card.
#include <algorithm>
#include <array>

#include "card_commands.h"
#include "card_context.h"
#include "card_response.h"
#include "hex.h"
#include "pcsc_calls.h"
#include "send_buffer.h"

CardResponse TransmitCommand(const CardApdu& c) {
  // Refused before a buffer is built or the reader is reached.
  if (c.malformed) return CardResponse(CardOutcome::pcsc(PcscCode::InvalidParameter));
  const pcsc::SendBuffer command(c);
  std::array<uint8_t, CardResponse::kCapacity> answer{};
  std::size_t received = 0;
  const CardOutcome sent = pcsc::transmit(cardContext.hCard1, cardContext.card_Protocol, command.bytes(), answer, &received);
  if (!sent.ok()) return CardResponse(sent);
  const CardResponse response = CardResponse::answered(std::span(answer.data(), received));
  // A failed exchange has returned above and one without an answer skips this, so shSW12 then
  // keeps the status word of an earlier command.
  if (response.hasAnswer()) {
    const int32_t word = response.statusWord();
    // High byte first: 0x9000 splits into 90 and 00 and is kept as "9000".
    const uint8_t sw[2] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    char text[5];
    hex::encode(sw, 2, text);
    cardContext.shSW12.set(text);
  }
  return response;
}
