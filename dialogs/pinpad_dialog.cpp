#include "pinpad_dialog.h"

namespace dlg {

void PinPadDialog::buildControls(tk::Window& window) { dlg::buildControls(window, layout(), texts_); }

void PinPadDialog::tick() {
  if (--ticksLeft_ >= 0) return;
  if (exchange_) exchange_();
  endFromTick(Result::Exchanged);
}

}  // namespace dlg
