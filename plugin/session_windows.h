// A card session's windows: the dialog renderer starts when the session
// begins, so that the session's first window opens at once rather than
// after the renderer's start-up, and ends with the session.
#pragma once

#include "card_outcome.h"

// card_ConnectCard, then the renderer started ahead when the card answered.
CardOutcome session_ConnectCard();
// card_DisconnectCard, then the renderer ended.
CardOutcome session_DisconnectCard();
