// The virtual FISC card: one card core that answers command APDUs. It serves
// both test tiers: behind vpcd inside a real pcscd (vpcd_link.h) and in-process
// behind the PC/SC test double.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "card_profile.h"

namespace vcard {

// How a second-generation reader behaves when the card is asked for a PIN
// "typed on the pad" (VERIFY with class 80, or with data FFFFFFFFFFFFFFFF;
// data F0F0F0F0F0F0F0F0 is the pad's PIN change: typedPin, then newPin).
// While a pad is set, a TAC command goes through the reader as on such a
// reader: without a verified PIN the pad asks for the PIN first, and then
// the customer confirms the transaction on the reader before the card answers.
struct PinPad {
  enum class Outcome { Typed, Cancel, Timeout };
  Outcome outcome = Outcome::Typed;
  std::string typedPin;                    // the PIN the customer types on the pad
  std::chrono::milliseconds delay{0};      // how long the customer takes
  std::string newPin;                      // pad PIN change only

  // The customer's answer to the reader's confirmation of a TAC command:
  // Confirm lets the card answer; Cancel gives 69 F0; Timeout gives 64 00
  // after confirmDelay, the customer having done nothing.
  enum class Answer { Confirm, Cancel, Timeout };
  Answer confirmation = Answer::Confirm;
  std::chrono::milliseconds confirmDelay{0};
};

// What the customer was asked to do on the pad, in order.
enum class PadStep { Pin, PinChange, Confirm };

// Status words of the pad outcomes.
inline constexpr uint16_t kSwPadCancel = 0x69F0;
inline constexpr uint16_t kSwPadTimeout = 0x6400;

class VirtualCard {
 public:
  explicit VirtualCard(CardProfile profile);

  // The card's answer to reset (T=1).
  Bytes atr() const;
  // One command APDU in, one response APDU out (data then SW1 SW2).
  // May sleep: pin-pad delay, configured slowness (without holding the lock).
  Bytes process(const Bytes& apdu);
  // Power off / on / reset: clears the selection and the verified-PIN state.
  void reset();

  // Test controls (thread-safe).
  void setPinPad(PinPad pad);
  void removePinPad();                                     // back to an ordinary reader
  std::optional<PinPad> pinPad() const;                    // none: an ordinary reader
  void setResponseDelay(std::chrono::milliseconds delay);  // every answer waits this long
  void replaceProfile(CardProfile profile);                // "put in a different card"
  CardProfile profile() const;                             // current content (PIN, retries, records)
  std::vector<Bytes> apduLog() const;                      // every APDU received, in order
  std::vector<PadStep> padLog() const;                     // every request on the pad, in order
  void clearLog();                                         // forgets both logs
  // The card is pulled out as the k-th command from now arrives (k >= 1; 0
  // disarms): that command is neither answered nor logged. Once only.
  void leaveAtCommand(int k);
  // Asked by the reader before each command: true when the card leaves now.
  bool leavesNow();

  // The 8-byte TAC this card computes over the TAC command's data, so that a
  // test can recompute it: HMAC-SHA256 under tacKey, first 8 bytes.
  static Bytes tac(const Bytes& key, const Bytes& data);
  // The PIN block: digits packed two a byte, F fill to 8 bytes.
  static Bytes pinBlock(const std::string& pin);

 private:
  struct Apdu;
  using Lock = std::unique_lock<std::mutex>;

  Bytes dispatch(const Apdu& a, Lock& lk);
  Bytes select(const Apdu& a);
  Bytes readRecord(const Apdu& a);
  Bytes readBinary(const Apdu& a);
  Bytes verify(const Apdu& a, Lock& lk);
  Bytes writeRecord(const Apdu& a);
  Bytes tacCommand(const Apdu& a, Lock& lk);
  Bytes challenge(const Apdu& a);
  Bytes externalAuthenticate(const Apdu& a);
  Bytes resetRetryCounter(const Apdu& a);
  // Waits for the pad (lock released) and checks what was typed; 0x9000 when right.
  uint16_t askPad(Lock& lk, bool change);
  // Waits for the customer's answer on the reader (lock released); 0x9000 when confirmed.
  uint16_t askConfirmation(Lock& lk);
  uint16_t checkPinBlock(const Bytes& block);
  void clearSessionState();

  mutable std::mutex mu_;
  CardProfile profile_;
  bool appSelected_ = false;
  uint16_t selectedFile_ = 0;  // 0: none
  bool pinVerified_ = false;
  bool externallyAuthenticated_ = false;
  std::optional<PinPad> pad_;
  std::chrono::milliseconds delay_{0};
  uint64_t rng_ = 0;
  std::vector<Bytes> log_;
  std::vector<PadStep> padLog_;
  int commandsToLeave_ = 0;  // 0: stays in
};

}  // namespace vcard
