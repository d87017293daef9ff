// PIN-pad window of the PIN change (reader types 2 and 3).
#pragma once

#include "pinpad_dialog.h"

class TwoReaderShow : public dlg::PinPadDialog {
 protected:
  WindowSpec windowSpec() const override { return {"TwoReaderShow", 370, 110}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
