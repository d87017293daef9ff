// The card holder's PIN: verification and change, by reader type.
//
// A PIN text of more than 16 characters does not fit the PIN block and is
// refused with 6002 before anything is sent.
#pragma once

#include "card_outcome.h"

// Reader types 1 and 3: VERIFY with the PIN block of pin. Reader type 2:
// VERIFY without data, the reader takes the PIN on its own keys. On success
// Pin holds the text given (card_remembered_pin.h) and onceverifypin is set.
CardOutcome card_VerifyPIN(const char* pin);

// Selects the PIN file, then: reader type 2, a TwoReaderShow window has the
// reader change the PIN on its keys; reader type 3, a TwoReaderShow window
// verifies oldPin and writes newPin; any other type, verifies oldPin and
// writes newPin without a window. Every type writes only after VERIFY
// answered 90 00 (card_pinpad.h). On success Pin holds newPin.
CardOutcome card_ChangePIN(const char* oldPin, const char* newPin);

namespace pin {

// Whether a PIN text fits the PIN block (at most 16 characters; nullptr fits).
bool fits(const char* pin);

}  // namespace pin
