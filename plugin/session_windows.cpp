#include "session_windows.h"

#include "card_access.h"
#include "toolkit.h"

bool session_ConnectCard(int64_t* status) {
  const bool done = card_ConnectCard(status);
  if (*status == 0) tk::prepareWindows();
  return done;
}

bool session_DisconnectCard(int64_t* status) {
  const bool done = card_DisconnectCard(status);
  tk::releaseWindows();
  return done;
}
