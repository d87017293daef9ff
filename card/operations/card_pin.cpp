// PIN verification and change.
#include "card_pin.h"

#include "TwoReaderShow.h"
#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_pinpad.h"
#include "card_reader_check.h"
#include "card_read_data.h"
#include "card_remembered_pin.h"
#include "card_verify.h"
#include "pin_block.h"

namespace {

constexpr const char* kChangeTitle = "密碼變更";
constexpr const char* kChangeInstruction = "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";

const char* orEmpty(const char* text) { return text ? text : ""; }

void rememberPin(const char* pin) { pin::remember(pin); }

// Type 2 lets the reader take the PIN on its keys; the others send the block.
// The caller has checked that the PIN fits. On success the PIN is the one
// remembered and proved.
CardResponse verifyAndRemember(const char* pin) {
  CardResponse verified =
      cardContext.ReaderType == 2 ? TransmitCommand(apdu::verifyOnReader()) : pin::verifyWithBlock(orEmpty(pin));
  if (!verified.ok()) return verified;
  cardContext.onceverifypin = true;
  rememberPin(pin);
  return verified;
}

// The PIN-pad window of the change, reader types 2 and 3.
CardOutcome changeOnPinPad(const char* oldPin, const char* newPin) {
  const int32_t readerType = cardContext.ReaderType;
  TwoReaderShow window;
  window.settitleMsg(kChangeTitle);
  if (readerType != 2) window.setFieldMsg(4, kChangeInstruction);
  return pad::runWindow(window, [&] { return pad::change(readerType, orEmpty(oldPin), orEmpty(newPin)); })
      .outcome();
}

}  // namespace

bool pin::fits(const char* pin) { return PinBlock::fits(pin); }

CardOutcome card_VerifyPIN(const char* pin) {
  if (const CardOutcome readerType = pad::checkReaderType(); !readerType.ok()) return readerType;
  if (!pin::fits(pin)) return CardOutcome::program(kStatusPinTooLong);
  return verifyAndRemember(pin).outcome();
}

CardOutcome card_ChangePIN(const char* oldPin, const char* newPin) {
  if (const CardOutcome readerType = pad::checkReaderType(); !readerType.ok()) return readerType;
  if (!pin::fits(oldPin) || !pin::fits(newPin)) return CardOutcome::program(kStatusPinTooLong);
  if (const CardOutcome selected = records::select(kFilePin); !selected.ok()) return selected;

  if (cardContext.ReaderType == 2 || cardContext.ReaderType == 3) {
    const CardOutcome changed = changeOnPinPad(oldPin, newPin);
    if (!changed.ok()) return changed;
    cardContext.onceverifypin = true;
    rememberPin(newPin);
    return changed;
  }

  const CardResponse verified = verifyAndRemember(oldPin);
  if (!verified.ok()) return verified.outcome();
  // The PIN is record 1 of the PIN file, written once the old PIN is proved.
  const CardOutcome written = pad::writeNewPin(verified, orEmpty(newPin)).outcome();
  if (written.ok()) rememberPin(newPin);
  return written;
}
