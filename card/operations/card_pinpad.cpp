#include "card_pinpad.h"

#include <optional>

#include "card_access.h"
#include "card_context.h"
#include "card_response.h"
#include "card_window_result.h"
#include "pin_block.h"
#include "secure_wipe.h"

namespace {

// VERIFY with the block of pin; 6002 without sending when it does not fit.
CardOutcome verifyPin(const char* pin) {
  PinBlock block;
  if (!block.build(pin)) return CardOutcome::program(kStatusPinTooLong);
  return TransmitCommand(apdu::verify(block));
}

// The reader fills in the PIN typed on its own keys.
CardOutcome verifyOnPad() {
  const PinBlock allF;
  return TransmitCommand(apdu::verify(allF));
}

}  // namespace

CardOutcome card_PinPadTac(int32_t readerType, const char* pin, const CardApdu& command) {
  switch (readerType) {
    case 2: return TransmitCommand(command);
    case 3: {
      const CardOutcome verified = verifyPin(pin);
      if (!verified.ok() || command.data().empty()) return verified;
      return TransmitCommand(command);
    }
    default: return CardOutcome::success();
  }
}

CardOutcome card_PinPadVerifyThenTac(int32_t readerType, const char* pin, const CardApdu& command) {
  if (readerType == 2 || readerType == 3) {
    const CardOutcome verified = readerType == 2 ? verifyOnPad() : verifyPin(pin);
    if (!verified.ok()) return verified;
  }
  return TransmitCommand(command);
}

CardOutcome card_WriteNewPin(const char* newPin) {
  if (const int32_t sw = card_get_SW12Code(); sw != kSwSuccess) return CardOutcome::statusWord(sw);
  PinBlock block;
  if (!block.build(newPin)) return CardOutcome::program(kStatusPinTooLong);
  const CardOutcome written = TransmitCommand(apdu::writePin(block));
  secure_wipe(cardContext.SendBuffer, sizeof cardContext.SendBuffer);
  return written;
}

CardOutcome card_PinPadChange(int32_t readerType, const char* oldPin, const char* newPin) {
  if (readerType == 2) return TransmitCommand(apdu::changeOnReader());
  // Refused before anything is sent, so a too long new PIN cannot leave a
  // verified card behind.
  if (!PinBlock::fits(newPin)) return CardOutcome::program(kStatusPinTooLong);
  if (const CardOutcome verified = verifyPin(oldPin); !verified.ok()) return verified;
  return card_WriteNewPin(newPin);
}

CardOutcome card_RunPinPadWindow(dlg::PinPadDialog& window, const std::function<CardOutcome()>& exchange) {
  std::optional<CardOutcome> exchanged;
  window.setExchange([&] { exchanged = exchange(); });
  const WindowAnswer answer = card_WindowAnswer(WindowPath::PinPad, window.runModal());
  window.setExchange(nullptr);
  // The window may have sent a PIN block; only the card's answer is needed.
  secure_wipe(cardContext.SendBuffer, sizeof cardContext.SendBuffer);
  if (answer.then != WindowThen::GoOn) return answer.outcome;
  const CardOutcome outcome = exchanged.value_or(CardOutcome::program(kStatusUserCancel));
  // The pad's own timeout is the customer's, not an unknown card error.
  if (outcome.is(CardOutcome::statusWord(kSwPadNoAnswer))) return CardOutcome::program(kStatusUserTimeout);
  return outcome;
}
