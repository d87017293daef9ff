// The readers of the last response: its status word, and its shape (the
// reads cut fields at fixed offsets, and a field is never made of status
// bytes and the cleared buffer behind them).
#include "card_response.h"

#include <algorithm>
#include <cstring>

#include "card_access.h"
#include "card_context.h"
#include "hex.h"

bool card_ResponseHolds(int bytes) { return cardContext.RecvLength - 2 >= bytes; }

CardOutcome card_ShortAnswer() { return CardOutcome::pcsc(PcscCode::CommError); }

namespace {
// Position of SW1 in RecvBuffer, or -1 when RecvLength cannot hold a status word.
int sw1Position() {
  const int32_t length = cardContext.RecvLength;
  if (length < 2 || length > static_cast<int32_t>(sizeof cardContext.RecvBuffer)) return -1;
  return length - 2;
}
}  // namespace

void card_RetSW12() {
  const int at = sw1Position();
  if (at < 0) {
    cardContext.shSW12.clear();
    return;
  }
  char text[5];
  hex::encode(&cardContext.RecvBuffer[at], 2, text);
  cardContext.shSW12.set(text);
}

int32_t card_get_SW12Code() {
  const int at = sw1Position();
  if (at < 0) return 0;
  return cardContext.RecvBuffer[at] * 256 + cardContext.RecvBuffer[at + 1];
}

bool card_get_shSW12(char* destination, uint32_t capacity) {
  if (!destination || capacity == 0) return false;
  const auto text = cardContext.shSW12.view();
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
  return true;
}
