// Pin, the PIN of the last successful verification or change, which the tax
// payment's PIN-pad window sends again on reader type 3. It belongs to the
// card it was proved on: bound to that card's number at the first read of the
// number on the same connection, forgotten when the connection or the PC/SC
// context ends, when another number is read, and when the module unloads, and
// never handed out for another card. The proofs that a PIN was verified
// (onceverifypin, tworeadernoverifypin), which let a step skip the PIN,
// belong to that card in the same way and go with the PIN.
#pragma once

#include <string_view>

namespace pin {

// pin was just proved on the connected card; an empty text is no PIN (the
// proofs stand all the same).
void remember(const char* pin);
// A card number was read on the current connection.
void noteCardNumber(std::string_view number);
// The PIN proved on the card with this number, or nullptr when there is none.
const char* remembered(std::string_view cardNo);
// Forgets the PIN and the proofs.
void forget();

}  // namespace pin
