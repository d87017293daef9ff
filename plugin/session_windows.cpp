/*
 * Ties the toolkit's windows to the card session: they are prepared after a successful connect and
 * released after a disconnect, failed or not.
 */
#include "session_windows.h"

#include "card_access.h"
#include "toolkit.h"

CardOutcome session_ConnectCard() {
  const CardOutcome outcome = card_ConnectCard();
  if (outcome.ok()) tk::prepareWindows();
  return outcome;
}

CardOutcome session_DisconnectCard() {
  const CardOutcome outcome = card_DisconnectCard();
  tk::releaseWindows();
  return outcome;
}
