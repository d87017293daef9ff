// What a window's answer means for the operation that opened it: one table
// for every window of the card application. A result the table does not list
// for a path is the customer's cancel, so nothing is sealed or sent on an
// answer nobody expected.
#pragma once

#include "card_outcome.h"
#include "dialog_result.h"

enum class WindowPath {
  Confirm,  // reader type 1's confirmation loop (the card pulled out and put back)
  Apply,    // DoApplyTACDlg: the application is sealed on confirmation
  Input,    // DoInputDlg: the digits typed are sealed on confirmation
  PinPad,   // the PIN-pad windows: up and drawn, the exchange may run
};

enum class WindowThen {
  GoOn,   // the operation goes on
  End,    // the operation ends with the row's outcome
  Again,  // the confirmation window is shown again while passes remain
};

struct WindowAnswer {
  CardOutcome outcome;
  WindowThen then;
  bool noWindow;  // no window was shown (no card at opening): such passes are bounded
};

namespace windows {

WindowAnswer answer(WindowPath path, dlg::Result result);

}  // namespace windows
