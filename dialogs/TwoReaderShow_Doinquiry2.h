// PIN-pad window of the inquiry-type TAC (reader type 2); only the title and the deadline line take the caller's text.
#pragma once

#include "pinpad_dialog.h"

class TwoReaderShow_Doinquiry2 : public dlg::PinPadDialog {
 protected:
  WindowSpec windowSpec() const override { return {"TwoReaderShow_Doinquiry2", 400, 130}; }
  std::span<const dlg::ControlSpec> layout() const override;
};
