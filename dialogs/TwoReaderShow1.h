// PIN-pad short window of the transactions with reader type 3.
#pragma once

#include "pinpad_dialog.h"

class TwoReaderShow1 : public dlg::PinPadDialog {
 protected:
  WindowSpec windowSpec() const override { return {"TwoReaderShow1", 370, 130}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
