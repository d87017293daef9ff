// VERIFY with the PIN block of a PIN text: the one way a PIN the customer
// typed into the page, or the one remembered for the card, reaches the card.
#pragma once

#include "card_response.h"

namespace pin {

// 6002, nothing sent, when the PIN does not fit the block (more than 16
// characters); nullptr reads as "". The block is wiped once sent.
CardResponse verifyWithBlock(const char* pin);

}  // namespace pin
