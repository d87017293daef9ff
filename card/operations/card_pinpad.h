// The PIN-pad readers' exchanges, written once for the transactions and the
// PIN change: what is sent while a PIN-pad window is up, by reader type, and
// the run of such a window. The windows only show the instructions; the PIN
// texts and the commands stay here.
#pragma once

#include <cstdint>
#include <functional>

#include "card_commands.h"
#include "card_outcome.h"
#include "card_response.h"
#include "pinpad_dialog.h"

namespace pad {

// The short windows of the transactions. Type 2: the TAC command (the reader
// asks for the PIN itself). Type 3: VERIFY with the block of pin, then the TAC
// command when it carries data. Any other type: nothing is sent.
CardResponse tac(int32_t readerType, const char* pin, const CardApdu& command);
// TwoReaderShowN: the PIN proved first (type 2 on the pad, type 3 with the
// block of pin), then the TAC command, whatever its length.
CardResponse verifyThenTac(int32_t readerType, const char* pin, const CardApdu& command);
// TwoReaderShow: type 2 has the reader change the PIN on its keys; any other
// type verifies oldPin and writes newPin (pad::writeNewPin).
CardResponse change(int32_t readerType, const char* oldPin, const char* newPin);

// Once the old PIN's VERIFY was answered (verified): writes the block of
// newPin into the PIN file, which the caller has selected. Only 90 00 lets it
// be written; the exchange passes 66 02 as success, which here ends the
// change with that word.
CardResponse writeNewPin(const CardResponse& verified, const char* newPin);

// The PIN-pad exchange, in a straight line: the window shown, known to be
// drawn, the exchange run while it is up, the window closed. The exchange's
// answer, or the customer's cancel when the window could not be shown or was
// lost before it was drawn (then nothing is sent).
CardResponse runWindow(dlg::PinPadDialog& window, const std::function<CardResponse()>& exchange);

}  // namespace pad
