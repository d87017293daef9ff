// PIN-pad detailed window of transfers and payments (reader types 2 and 3):
// the transaction details above, the instructions below.
#pragma once

#include "pinpad_dialog.h"

class TwoReaderShowN : public dlg::PinPadDialog {
 public:
  // Instruction text n, 1 to 9; another number is ignored.
  void setTfieldMsg(int n, dlg::TextArg text) { texts_.setTfield(n, std::move(text)); }
  void setTfield1Msg(dlg::TextArg text) { setTfieldMsg(1, std::move(text)); }
  void setTfield2Msg(dlg::TextArg text) { setTfieldMsg(2, std::move(text)); }
  void setTfield3Msg(dlg::TextArg text) { setTfieldMsg(3, std::move(text)); }
  void setTfield4Msg(dlg::TextArg text) { setTfieldMsg(4, std::move(text)); }
  void setTfield5Msg(dlg::TextArg text) { setTfieldMsg(5, std::move(text)); }
  void setTfield6Msg(dlg::TextArg text) { setTfieldMsg(6, std::move(text)); }
  void setTfield7Msg(dlg::TextArg text) { setTfieldMsg(7, std::move(text)); }
  void setTfield8Msg(dlg::TextArg text) { setTfieldMsg(8, std::move(text)); }
  void setTfield9Msg(dlg::TextArg text) { setTfieldMsg(9, std::move(text)); }

 protected:
  WindowSpec windowSpec() const override { return {"TwoReaderShowN", 370, 220}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
