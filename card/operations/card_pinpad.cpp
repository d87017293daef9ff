/*
 * Carries out the PIN steps on a reader and the window run around them. runWindow shows the
 * window, calls the exchange it was handed, such as change, and closes the window again. The
 * exchanges pick their commands by reader type and end at the first answer that is not ok. change
 * ends in writeNewPin, which judges the VERIFY answer by its status word.
 */
#include "card_pinpad.h"

#include "card_access.h"
#include "card_context.h"
#include "card_verify.h"
#include "card_window_result.h"
#include "pin_block.h"

CardResponse pad::tac(int32_t readerType, const char* pin, const CardApdu& command) {
  switch (readerType) {
    case 2: return TransmitCommand(command);
    case 3: {
      CardResponse verified = pin::verifyWithBlock(pin);
      // Without command data the VERIFY answer is the result, so a success from here does not
      // prove that a TAC was made.
      if (!verified.ok() || command.data().empty()) return verified;
      return TransmitCommand(command);
    }
    default: return CardResponse(CardOutcome::success());
  }
}

CardResponse pad::verifyThenTac(int32_t readerType, const char* pin, const CardApdu& command) {
  // Any other reader type sends the command with no PIN step before it.
  if (readerType == 2 || readerType == 3) {
    const CardResponse verified =
        readerType == 2 ? TransmitCommand(apdu::verifyOnPad()) : pin::verifyWithBlock(pin);
    if (!verified.ok()) return verified;
  }
  return TransmitCommand(command);
}

CardResponse pad::writeNewPin(const CardResponse& verified, const char* newPin) {
  // Compared by word although change has already tested ok(), which accepts more than 90 00.
  if (const int32_t sw = verified.statusWord(); sw != kSwSuccess) return CardResponse(CardOutcome::statusWord(sw));
  PinBlock block;
  if (!block.build(newPin)) return CardResponse(CardOutcome::program(kStatusPinTooLong));
  return TransmitCommand(apdu::writePin(block));
}

CardResponse pad::change(int32_t readerType, const char* oldPin, const char* newPin) {
  // Neither PIN text is used or length-checked on this path.
  if (readerType == 2) return TransmitCommand(apdu::changeOnReader());
  // Refused before anything is sent, so a too long new PIN cannot leave a
  // verified card behind.
  if (!PinBlock::fits(newPin)) return CardResponse(CardOutcome::program(kStatusPinTooLong));
  const CardResponse verified = pin::verifyWithBlock(oldPin);
  if (!verified.ok()) return verified;
  return pad::writeNewPin(verified, newPin);
}

CardResponse pad::runWindow(dlg::PinPadDialog& window, const std::function<CardResponse()>& exchange) {
  // Nothing is sent unless the customer has the instruction in front of them.
  const WindowAnswer shown = windows::answer(WindowPath::PinPad, window.show());
  if (shown.then != WindowThen::GoOn) return CardResponse(shown.outcome);
  const CardResponse answer = exchange();
  // Closed before the answer is judged, so a failed exchange takes the window down too.
  window.close();
  // The pad's own timeout is the customer's, not an unknown card error.
  if (answer.outcome().is(CardOutcome::statusWord(kSwPadNoAnswer)))
    return CardResponse(CardOutcome::program(kStatusUserTimeout));
  return answer;
}
