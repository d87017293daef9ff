#include "pinpad_dialog.h"

#include "card_access.h"
#include "card_status.h"
#include "pin_block.h"

namespace dlg {

namespace {

int32_t transmitBlock(const char* ins, const char* p1, const char* p2, const PinBlock& block) {
  return TransmitCommand("00", ins, p1, p2, "08", block.hex(), nullptr);
}

}  // namespace

void PinPadDialog::buildControls(tk::Window& window) { dlg::buildControls(window, layout(), texts_); }

void PinPadDialog::tick() {
  if (--timer >= 0) return;
  endFromTick(exchange());
}

int32_t PinPadDialog::resultWhenRendererLost() const { return static_cast<int32_t>(kStatusUserCancel); }

int32_t PinPadDialog::verifyPin(const char* pin) {
  PinBlock block;
  if (!block.build(pin)) return static_cast<int32_t>(kStatusPinTooLong);
  return transmitBlock("20", "00", "10", block);
}

int32_t PinPadDialog::verifyOnPad() {
  const PinBlock allF;  // the reader fills in the PIN typed on its own keys
  return transmitBlock("20", "00", "10", allF);
}

int32_t PinPadDialog::exchange() {
  switch (ReaderType) {
    case 2: return command_.transmit();
    case 3: {
      // Refused before anything is sent, so a too long new PIN cannot leave a
      // verified card behind.
      if (changePin && !PinBlock::fits(NewPIN)) return static_cast<int32_t>(kStatusPinTooLong);
      int32_t status = verifyPin(PIN);
      if (status != 0) return status;
      if (changePin) {
        const int32_t sw = card_get_SW12Code();
        if (sw != kSwOk) return sw;
        PinBlock block;
        block.build(NewPIN);
        status = transmitBlock("D2", "01", "04", block);
      }
      if (command_.Data.size() > 1) status = command_.transmit();
      return status;
    }
    default: return retcode();
  }
}

}  // namespace dlg
