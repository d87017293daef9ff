// Confirmation of a service application: three label/value pairs and a
// countdown; no card watch, the confirm button is enabled from the start.
// runModal: Confirmed, Cancelled, TimedOut or RendererLost.
#pragma once

#include "confirmation_dialog.h"

class DoApplyTACDlg : public dlg::ConfirmationDialog {
 protected:
  WindowSpec windowSpec() const override { return {"DoApplyTACDlg", 300, 250}; }
  std::span<const dlg::ControlSpec> layout() const override;
  bool watchesCard() const override { return false; }
  // The label shows every count down to 0, then the loop ends.
  void tick() override;
};
