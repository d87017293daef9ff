/*
 * Wraps the PC/SC functions so that callers deal in CardOutcome, spans and plain handle types
 * instead of the platform's own. Every wrapper of a service call passes its return value to
 * outcomeOf along with the call's name, because the same number can mean different things for
 * different calls. A context comes first, then a connection whose agreed protocol goes into
 * transmit, then disconnect or leave, and the release of the context last. No state is kept here
 * between calls.
 */
#include "pcsc_calls.h"

#include <PCSC/winscard.h>

#include <algorithm>

#include "card_status.h"

namespace pcsc {

// These constants repeat the platform's values, so a mismatch has to stop the build: the wrappers
// pass states and timeouts through unconverted.
static_assert(kStateUnaware == SCARD_STATE_UNAWARE && kStatePresent == SCARD_STATE_PRESENT);
static_assert(kStateChanged == SCARD_STATE_CHANGED && kStateMute == SCARD_STATE_MUTE);
static_assert(kWaitForever == INFINITE);

namespace {

struct Meaning {
  Call call;
  int64_t returned;
  CardOutcome outcome;
};

// The return values with a meaning of their own for one call; any other is the service's.
constexpr Meaning kMeanings[] = {
    {Call::EstablishContext, 6, CardOutcome::program(kStatusNoContext)},  // from the system layer, not PC/SC
    {Call::Connect, static_cast<int64_t>(SCARD_W_REMOVED_CARD), CardOutcome::program(kStatusNoCard)},
};

}  // namespace

CardOutcome outcomeOf(Call call, int64_t returned) {
  // Both the call and the number must match. SCARD_W_REMOVED_CARD from Connect means no card,
  // while from Transmit it stays the service's own code.
  for (const Meaning& m : kMeanings)
    if (m.call == call && m.returned == returned) return m.outcome;
  return CardOutcome::pcsc(returned);
}

CardOutcome establishContext(Context* context) {
  SCARDCONTEXT established = 0;
  const LONG rv = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &established);
  *context = static_cast<Context>(established);
  return outcomeOf(Call::EstablishContext, rv);
}

CardOutcome releaseContext(Context context) {
  return outcomeOf(Call::ReleaseContext, SCardReleaseContext(static_cast<SCARDCONTEXT>(context)));
}

CardOutcome listReaders(Context context, std::span<char> list, std::size_t* length) {
  DWORD written = static_cast<DWORD>(list.size());
  // written goes in as the buffer's size and comes back as the length used, or as the size needed
  // when the buffer is too small. The cap below keeps *length within the list.
  const LONG rv = SCardListReaders(static_cast<SCARDCONTEXT>(context), nullptr, list.data(), &written);
  *length = std::min<std::size_t>(written, list.size());
  return outcomeOf(Call::ListReaders, rv);
}

CardOutcome readerState(Context context, const char* reader, uint32_t timeoutMs, uint32_t current, uint32_t* event) {
  SCARD_READERSTATE state{};
  state.szReader = reader;
  state.pvUserData = nullptr;
  // The service compares the reader with this state and returns once it differs, or when the
  // timeout runs out; SCARD_STATE_UNAWARE gets the present state at once.
  state.dwCurrentState = current;
  state.dwEventState = *event;
  const LONG rv = SCardGetStatusChange(static_cast<SCARDCONTEXT>(context), timeoutMs, &state, 1);
  *event = static_cast<uint32_t>(state.dwEventState);
  return outcomeOf(Call::GetStatusChange, rv);
}

CardOutcome waitForChange(Context context, uint32_t timeoutMs, std::span<ReaderWait> readers) {
  std::vector<SCARD_READERSTATE> states(readers.size());
  for (std::size_t i = 0; i < readers.size(); ++i) {
    states[i] = {};
    // Only the pointer is stored, so the reader names must stay alive until the wait returns.
    states[i].szReader = readers[i].reader;
    states[i].dwCurrentState = readers[i].current;
  }
  const LONG rv = SCardGetStatusChange(static_cast<SCARDCONTEXT>(context), timeoutMs, states.data(),
                                       static_cast<DWORD>(states.size()));
  // The events are copied back whatever rv says, so the caller has to judge them together with the
  // outcome.
  for (std::size_t i = 0; i < readers.size(); ++i) readers[i].event = static_cast<uint32_t>(states[i].dwEventState);
  return outcomeOf(Call::GetStatusChange, rv);
}

// Ends a wait blocked on this context, so it has to come from another thread than the waiting one.
CardOutcome cancel(Context context) {
  return outcomeOf(Call::Cancel, SCardCancel(static_cast<SCARDCONTEXT>(context)));
}

CardOutcome connect(Context context, const char* reader, Handle* card, int32_t* protocol) {
  SCARDHANDLE connected = 0;
  DWORD agreed = 0;
  // Exclusive and T=1 only: while this connection lasts, other programs are refused the card with
  // a sharing violation.
  const LONG rv = SCardConnect(static_cast<SCARDCONTEXT>(context), reader, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1,
                               &connected, &agreed);
  *card = static_cast<Handle>(connected);
  *protocol = static_cast<int32_t>(agreed);
  return outcomeOf(Call::Connect, rv);
}

CardOutcome cardPresent(Handle card, bool* present) {
  // Starts at zero, so a failed call that writes nothing reads as no card; the outcome tells the
  // two apart.
  DWORD state = 0;
  DWORD protocol = 0;
  DWORD nameLength = 0;
  DWORD atrLength = 0;
  const LONG rv =
      SCardStatus(static_cast<SCARDHANDLE>(card), nullptr, &nameLength, &state, &protocol, nullptr, &atrLength);
  *present = (state & SCARD_PRESENT) != 0;
  return outcomeOf(Call::Status, rv);
}

CardOutcome disconnect(Handle card) {
  return outcomeOf(Call::Disconnect, SCardDisconnect(static_cast<SCARDHANDLE>(card), SCARD_EJECT_CARD));
}

CardOutcome connectToLook(Context context, const char* reader, Handle* card, int32_t* protocol) {
  SCARDHANDLE connected = 0;
  DWORD agreed = 0;
  // Shared and with either protocol, so that looking shuts out no other sharing program and a T=0
  // card can be seen too.
  const LONG rv = SCardConnect(static_cast<SCARDCONTEXT>(context), reader, SCARD_SHARE_SHARED,
                               SCARD_PROTOCOL_T1 | SCARD_PROTOCOL_T0, &connected, &agreed);
  *card = static_cast<Handle>(connected);
  *protocol = static_cast<int32_t>(agreed);
  // Has a call name of its own, so a removed card keeps its PC/SC code here, which lookAt tests
  // for.
  return outcomeOf(Call::ConnectToLook, rv);
}

CardOutcome answerToReset(Handle card, std::vector<uint8_t>* atr) {
  atr->assign(MAX_ATR_SIZE, 0);
  DWORD atrLength = MAX_ATR_SIZE;
  DWORD state = 0;
  DWORD protocol = 0;
  DWORD nameLength = 0;
  const LONG rv =
      SCardStatus(static_cast<SCARDHANDLE>(card), nullptr, &nameLength, &state, &protocol, atr->data(), &atrLength);
  // A failed call leaves the vector empty instead of full of zeros.
  atr->resize(rv == SCARD_S_SUCCESS ? std::min<std::size_t>(atrLength, MAX_ATR_SIZE) : 0);
  return outcomeOf(Call::Status, rv);
}

// Unlike disconnect, which asks for the card to be ejected, this leaves the card as it is.
CardOutcome leave(Handle card) {
  return outcomeOf(Call::Disconnect, SCardDisconnect(static_cast<SCARDHANDLE>(card), SCARD_LEAVE_CARD));
}

// Copies the text at once, since the library may reuse its buffer for the next code.
std::string codeText(uint32_t code) { return pcsc_stringify_error(static_cast<LONG>(code)); }

CardOutcome transmit(Handle card, int32_t protocol, std::span<const uint8_t> command, std::span<uint8_t> answer,
                     std::size_t* received) {
  SCARD_IO_REQUEST sendHeader{};
  // Must be the protocol agreed when this card was connected.
  sendHeader.dwProtocol = static_cast<DWORD>(protocol);
  sendHeader.cbPciLength = sizeof(SCARD_IO_REQUEST);
  // Goes in as the room for the answer and comes back as its length, status word included.
  DWORD length = static_cast<DWORD>(answer.size());
  const LONG rv = SCardTransmit(static_cast<SCARDHANDLE>(card), &sendHeader, command.data(),
                                static_cast<DWORD>(command.size()), nullptr, answer.data(), &length);
  *received = std::min<std::size_t>(length, answer.size());
  return outcomeOf(Call::Transmit, rv);
}

}  // namespace pcsc
