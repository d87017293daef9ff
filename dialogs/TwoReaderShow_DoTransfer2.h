// PIN-pad short window of transfers and payments (reader type 2); only the title and the deadline line take the caller's text.
#pragma once

#include "pinpad_dialog.h"

class TwoReaderShow_DoTransfer2 : public dlg::PinPadDialog {
 protected:
  WindowSpec windowSpec() const override { return {"TwoReaderShow_DoTransfer2", 400, 130}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
