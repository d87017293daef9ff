#include "card_session.h"

#include "card_access.h"
#include "card_sleep.h"
#include "dialog_session.h"

namespace {

CardOutcome connectWithRetry() {
  if (const CardOutcome connected = card_ConnectCard(); connected.ok()) return connected;
  pcsc::sleepSeconds(1);
  return card_ConnectCard();
}

}  // namespace

CardOutcome session::connect() {
  const CardOutcome outcome = card_ConnectCard();
  if (outcome.ok()) dlg::readyWindows();
  return outcome;
}

CardOutcome session::connectAgain() {
  (void)card_DisconnectCard();
  pcsc::sleepSeconds(1);
  const CardOutcome outcome = connectWithRetry();
  if (outcome.ok()) dlg::readyWindows();
  return outcome;
}

CardOutcome session::reconnect() {
  (void)card_DisconnectCard();
  pcsc::sleepSeconds(1);
  (void)card_DisconnectDriver();
  (void)card_ConnectDriver();
  return connectWithRetry();
}

CardOutcome session::disconnect() {
  const CardOutcome outcome = card_DisconnectCard();
  dlg::releaseWindows();
  return outcome;
}
