// Connecting to the card (and selecting the FISC application) and disconnecting.
#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_remembered_pin.h"
#include "pcsc_calls.h"

namespace {

bool is(CardOutcome outcome, PcscCode code) { return outcome.is(CardOutcome::pcsc(code)); }

// Is the module's own handle still on the card it connected? Removed or reset
// (even if put back since), or unknown to the service, it is not.
bool heldCardIsGone() {
  bool present = false;
  const CardOutcome status = pcsc::cardPresent(cardContext.hCard1, &present);
  if (status.ok()) return !present;
  return is(status, PcscCode::RemovedCard) || is(status, PcscCode::ResetCard) || is(status, PcscCode::InvalidHandle) ||
         is(status, PcscCode::NoSmartcard) || is(status, PcscCode::ReaderUnavailable);
}

void forgetHandle() {
  cardContext.hCard1 = 0;
  cardContext.ConnectedReader.clear();
}

// Lets go of a handle no page can use any more, as DisconnectCard would. A
// handle the service no longer knows is simply forgotten.
CardOutcome releaseHeldCard() {
  const CardOutcome released = pcsc::disconnect(cardContext.hCard1);
  if (!released.ok() && !is(released, PcscCode::InvalidHandle)) return released;
  forgetHandle();
  return CardOutcome::success();
}

CardOutcome connect(pcsc::Handle* card, int32_t* protocol) {
  return pcsc::connect(cardContext.hContext1, cardContext.ReaderName.c_str(), card, protocol);
}

}  // namespace

CardOutcome card_ConnectCard() {
  pin::forget();  // a new connection may reach another card
  if (cardContext.hContext1 == 0) return CardOutcome::program(kStatusNoContext);  // no ConnectDriver yet
  // A handle on another reader, or on a card that was pulled or reset, would
  // keep the reader locked with nothing the customer can do about it.
  if (cardContext.hCard1 != 0 &&
      (cardContext.ConnectedReader.view() != cardContext.ReaderName.view() || heldCardIsGone()))
    if (const CardOutcome released = releaseHeldCard(); !released.ok()) return released;
  pcsc::Handle card = 0;
  int32_t protocol = 0;
  CardOutcome connected = connect(&card, &protocol);
  // Pulled or reset between the check and the connect: the same case.
  if (is(connected, PcscCode::SharingViolation) && cardContext.hCard1 != 0 && heldCardIsGone()) {
    if (const CardOutcome released = releaseHeldCard(); !released.ok()) return released;
    connected = connect(&card, &protocol);
  }
  if (!connected.ok()) return connected;
  cardContext.hCard1 = card;
  cardContext.ConnectedReader = cardContext.ReaderName;
  cardContext.card_Protocol = protocol;
  return TransmitCommand(apdu::selectApplication()).outcome();
}

CardOutcome card_DisconnectCard() {
  pin::forget();
  // Nothing to disconnect: the page sees 0 and ErrorInfo keeps what it held.
  if (cardContext.hCard1 == 0) return CardOutcome::success().silent();
  const CardOutcome outcome = pcsc::disconnect(cardContext.hCard1);
  if (outcome.ok()) forgetHandle();
  return outcome;
}
