// PIN-pad short window of the NB transfer and the service application (reader type 2).
#pragma once

#include "pinpad_dialog.h"

class TwoReaderShow5 : public dlg::PinPadDialog {
 protected:
  WindowSpec windowSpec() const override { return {"TwoReaderShow5", 400, 130}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
