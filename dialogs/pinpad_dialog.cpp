#include "pinpad_dialog.h"

#include "card_access.h"
#include "card_commands.h"
#include "card_status.h"
#include "pin_block.h"

namespace dlg {

void PinPadDialog::buildControls(tk::Window& window) { dlg::buildControls(window, layout(), texts_); }

void PinPadDialog::tick() {
  if (--timer >= 0) return;
  outcome_ = exchange();
  endFromTick(kConfirmed);
}

int32_t PinPadDialog::resultWhenRendererLost() const { return static_cast<int32_t>(kStatusUserCancel); }

CardOutcome PinPadDialog::runModal() {
  outcome_.reset();
  ModalDialog::runModal();
  // Ended before the command went out: the customer's cancel.
  return outcome_.value_or(CardOutcome::program(kStatusUserCancel));
}

CardOutcome PinPadDialog::verifyPin(const char* pin) {
  PinBlock block;
  if (!block.build(pin)) return CardOutcome::program(kStatusPinTooLong);
  return TransmitCommand(apdu::verify(block));
}

CardOutcome PinPadDialog::verifyOnPad() {
  const PinBlock allF;  // the reader fills in the PIN typed on its own keys
  return TransmitCommand(apdu::verify(allF));
}

CardOutcome PinPadDialog::transmitCommand() const { return TransmitCommand(command_); }

CardOutcome PinPadDialog::exchange() {
  switch (ReaderType) {
    case 2: return transmitCommand();
    case 3: {
      // Refused before anything is sent, so a too long new PIN cannot leave a
      // verified card behind.
      if (changePin && !PinBlock::fits(NewPIN)) return CardOutcome::program(kStatusPinTooLong);
      CardOutcome outcome = verifyPin(PIN);
      if (!outcome.ok()) return outcome;
      if (changePin) {
        // Only 90 00 lets the new PIN be written; the exchange passes 66 02 too.
        const int32_t sw = card_get_SW12Code();
        if (sw != kSwSuccess) return CardOutcome::statusWord(sw);
        PinBlock block;
        block.build(NewPIN);
        outcome = TransmitCommand(apdu::writePin(block));
      }
      if (command_.Data.size() > 1) outcome = transmitCommand();
      return outcome;
    }
    default: return CardOutcome::success();
  }
}

}  // namespace dlg
