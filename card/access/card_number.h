// The card's identity: READ BINARY of 16 bytes from the file currently
// selected (after the basic-data read, the file the card number comes from).
#pragma once

#include <cstdint>

#include "card_outcome.h"
#include "fixed_text.h"

using CardNumberText = FixedText<33>;  // 32 hex digits

namespace pcsc {

// The exchange's outcome. On success, *number holds the 32 hex digits, or is
// empty when the answer carried no data; data short of 16 bytes fails with
// pcsc::shortAnswer().
CardOutcome readCardNumber(CardNumberText* number);

}  // namespace pcsc
