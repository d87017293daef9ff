// Confirmation of an inquiry with an ordinary reader: no details, card
// re-insertion, a countdown in Chinese and English.
// runModal: Confirmed, Cancelled, TimedOut, NoCard at opening, or RendererLost.
#pragma once

#include "confirmation_dialog.h"

class CheckCardEvent : public dlg::ConfirmationDialog {
 protected:
  WindowSpec windowSpec() const override { return {"CheckCardEvent", 430, 250}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
