// Where a card outcome leaves for the page, behind the scriptable object and
// behind MainFun: the one place an outcome becomes the page's code, and its
// message ErrorInfo.
#pragma once

#include <cstdint>
#include <string>

#include "card_outcome.h"
#include "method_table.h"

namespace np {
// Runs the row's operation (runner: the row's run or vectorRun) on args and
// gives the page its outcome.
int32_t runMethod(MethodRun runner, char* const* args);
// An outcome of the runner's own (an argument refused before the operation)
// given to the page.
int32_t refuseMethod(CardOutcome outcome);
// The same for a page that may not use the card: the code, and the message
// into *message; ErrorInfo, which the card session's pages read, is left.
int32_t refuseMethodQuietly(CardOutcome outcome, std::string* message);
}  // namespace np
