// PIN-pad detailed window of transfers and payments (reader types 2 and 3):
// the transaction details above, the instructions below.
#pragma once

#include "pinpad_dialog.h"

class TwoReaderShowN : public dlg::PinPadDialog {
 public:
  // Instruction text n, 1 to 9; another number is ignored.
  void setTfieldMsg(int n, dlg::TextArg text) { texts_.setTfield(n, std::move(text)); }

 protected:
  WindowSpec windowSpec() const override { return {"TwoReaderShowN", 370, 220}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
