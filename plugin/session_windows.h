// A card session's windows: the dialog renderer starts when the session
// begins, so that the session's first window opens at once rather than
// after the renderer's start-up, and ends with the session.
#pragma once

#include <cstdint>

// card_ConnectCard, then the renderer started ahead when the card answered.
bool session_ConnectCard(int64_t* status);
// card_DisconnectCard, then the renderer ended.
bool session_DisconnectCard(int64_t* status);
