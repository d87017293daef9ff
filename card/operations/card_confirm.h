// How a transaction has the customer confirm: reader type 1 by pulling the
// card out, putting it back and pressing confirm in a window of ours;
// reader types 2 and 3 on the reader, the commands sent while a PIN-pad
// window is up. Used by the one sequence (card_transaction.cpp).
#pragma once

#include "card_commands.h"
#include "card_outcome.h"
#include "card_response.h"
#include "card_transaction.h"

namespace txn {

// The passes of the confirmation loop that may find no card at opening in a
// row (no window is shown then) before the loop gives up with 5021: about
// 30 seconds, the window's own countdown, at two seconds a pass.
inline constexpr int kMaxPassesWithoutCard = 15;

// Reader type 1: fills the row's confirmation window and runs the loop until
// the customer has confirmed and the card is connected again (success),
// cancelled (5036), let the countdown run out (5037), or no confirmed
// reconnection came within the row's passes (5021).
CardOutcome confirmOnScreen(const Transaction& t);

// Reader types 2 and 3: the row's PIN-pad window for PCode, filled and run;
// the card's answer to the TAC command, or the outcome that ended the way.
CardResponse confirmOnPinPad(const Transaction& t, const char* pin, const CardApdu& command);

}  // namespace txn
