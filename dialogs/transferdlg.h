// Confirmation of a transfer or payment with an ordinary reader: four
// label/value pairs, card re-insertion, a 30-second countdown.
// runModal: Confirmed, Cancelled, TimedOut, NoCard at opening, or RendererLost.
#pragma once

#include "confirmation_dialog.h"

class transferdlg : public dlg::ConfirmationDialog {
 protected:
  WindowSpec windowSpec() const override { return {"transferdlg", 300, 250}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
