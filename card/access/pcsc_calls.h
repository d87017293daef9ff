// The one door to the PC/SC service: every call card access makes goes
// through here, and here alone a call's return value becomes an outcome
// (outcomeOf). Nothing of the platform's headers leaves this door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "card_outcome.h"

namespace pcsc {

using Context = int64_t;  // 0: none
using Handle = int64_t;   // 0: none

enum class Call {
  EstablishContext,
  ReleaseContext,
  ListReaders,
  GetStatusChange,
  Cancel,
  Connect,
  ConnectToLook,
  Status,
  Disconnect,
  Transmit
};

// What a call's return value means. SCARD_S_SUCCESS is success; 6, the
// system's invalid handle from the context's start, is "no context" (5011);
// a connect to a reader whose card was removed is "no card" (5013); every
// other code is the service's own, for the status table to name.
CardOutcome outcomeOf(Call call, int64_t returned);

// The reader's state bits the card layer asks for (the platform's
// SCARD_STATE_* of the same meaning; pcsc_calls.cpp checks them).
inline constexpr uint32_t kStateUnaware = 0x0000;
inline constexpr uint32_t kStateChanged = 0x0002;
inline constexpr uint32_t kStatePresent = 0x0020;
inline constexpr uint32_t kStateMute = 0x0200;
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

// A user-scope context into *context (set even when the call fails).
CardOutcome establishContext(Context* context);
CardOutcome releaseContext(Context context);
// The readers' names, each ended by a zero byte, into list; *length: the
// bytes the service wrote, at most list's size.
CardOutcome listReaders(Context context, std::span<char> list, std::size_t* length);
// The reader's state, waiting up to timeoutMs for one other than current.
// *event goes in as the state last seen and comes back as the service left it.
CardOutcome readerState(Context context, const char* reader, uint32_t timeoutMs, uint32_t current, uint32_t* event);
// One reader of a wait for change: current goes in as the state last seen,
// event comes back as the service left it.
struct ReaderWait {
  const char* reader;
  uint32_t current = kStateUnaware;
  uint32_t event = 0;
};
// The service's own name for "wake me when a reader comes or goes", to wait on
// beside the readers.
inline constexpr const char* kReadersAddedOrRemoved = "\\\\?PnP?\\Notification";
// Waits up to timeoutMs until one of readers is other than its current state.
CardOutcome waitForChange(Context context, uint32_t timeoutMs, std::span<ReaderWait> readers);
// From another thread: a wait on the context returns at once (as cancelled).
CardOutcome cancel(Context context);
// An exclusive T=1 connection; *protocol the one agreed.
CardOutcome connect(Context context, const char* reader, Handle* card, int32_t* protocol);
// Whether the card under the handle is still present.
CardOutcome cardPresent(Handle card, bool* present);
// Lets go of the card, ejecting it where the reader can.
CardOutcome disconnect(Handle card);
// A shared connection, T=1 or T=0, that keeps no other program from the
// card: for looking at it.
CardOutcome connectToLook(Context context, const char* reader, Handle* card, int32_t* protocol);
// The card's answer to reset.
CardOutcome answerToReset(Handle card, std::vector<uint8_t>* atr);
// Lets go of the card, leaving it as it is.
CardOutcome leave(Handle card);
// The service's own words for one of its codes.
std::string codeText(uint32_t code);
// One command and its answer; *received the answer's bytes, at most answer's size.
CardOutcome transmit(Handle card, int32_t protocol, std::span<const uint8_t> command, std::span<uint8_t> answer,
                     std::size_t* received);

}  // namespace pcsc
