// The card session: the connection and its windows, in one place. The page's
// ConnectCard and DisconnectCard, MainFun's ConnectCard, and the confirmation
// loop's new connection after its window all come here.
#pragma once

#include "card_outcome.h"

namespace session {

// card_ConnectCard; once the card answered, the session's windows are readied.
CardOutcome connect();
// MainFun's: disconnect, wait a second, connect, and once more after a second
// when that failed; the windows readied on success.
CardOutcome connectAgain();
// After a confirmation window, so that the card put back is the one the PIN
// and the TAC go to: disconnect, wait a second, a new PC/SC context (the one
// before released, not left behind in the service), connect, once more after
// a second when that failed.
CardOutcome reconnect();
// card_DisconnectCard; the session's windows released.
CardOutcome disconnect();

}  // namespace session
