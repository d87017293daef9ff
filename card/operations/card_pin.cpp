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
#include "pin_block.h"
#include "secure_wipe.h"

namespace {

constexpr const char* kChangeTitle = "密碼變更";
constexpr const char* kChangeInstruction = "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";

const char* orEmpty(const char* text) { return text ? text : ""; }

// Sends one command carrying a PIN block. The send buffer, which then holds
// the block, is wiped once the card has answered.
CardOutcome transmitPinBlock(const CardApdu& command) {
  const CardOutcome outcome = TransmitCommand(command);
  secure_wipe(cardContext.SendBuffer, sizeof cardContext.SendBuffer);
  return outcome;
}

// The caller has checked that the PIN fits.
CardApdu verifyWith(const char* pin) {
  PinBlock block;
  block.build(pin);
  return apdu::verify(block);
}

void rememberPin(const char* pin) { card_RememberPin(pin); }

// The PIN-pad window of the change, reader types 2 and 3.
CardOutcome changeOnPinPad(const char* oldPin, const char* newPin) {
  const int32_t readerType = cardContext.ReaderType;
  TwoReaderShow window;
  window.settitleMsg(kChangeTitle);
  if (readerType != 2) window.setFieldMsg(4, kChangeInstruction);
  return card_RunPinPadWindow(window, [&] { return card_PinPadChange(readerType, orEmpty(oldPin), orEmpty(newPin)); });
}

}  // namespace

bool card_PinFits(const char* pin) { return PinBlock::fits(pin); }

CardOutcome card_VerifyPIN(const char* pin) {
  if (const CardOutcome readerType = card_CheckReaderType(); !readerType.ok()) return readerType;
  if (!card_PinFits(pin)) return CardOutcome::program(kStatusPinTooLong);
  const CardOutcome outcome = cardContext.ReaderType == 2 ? TransmitCommand(apdu::verifyOnReader())
                                                          : transmitPinBlock(verifyWith(orEmpty(pin)));
  if (!outcome.ok()) return outcome;
  cardContext.onceverifypin = true;
  rememberPin(pin);
  return outcome;
}

CardOutcome card_ChangePIN(const char* oldPin, const char* newPin) {
  if (const CardOutcome readerType = card_CheckReaderType(); !readerType.ok()) return readerType;
  if (!card_PinFits(oldPin) || !card_PinFits(newPin)) return CardOutcome::program(kStatusPinTooLong);
  if (const CardOutcome selected = card_SelectFile(kFilePin); !selected.ok()) return selected;

  if (cardContext.ReaderType == 2 || cardContext.ReaderType == 3) {
    const CardOutcome changed = changeOnPinPad(oldPin, newPin);
    if (!changed.ok()) return changed;
    cardContext.onceverifypin = true;
    rememberPin(newPin);
    return changed;
  }

  if (const CardOutcome verified = card_VerifyPIN(oldPin); !verified.ok()) return verified;
  // The PIN is record 1 of the PIN file, written once the old PIN is proved.
  const CardOutcome written = card_WriteNewPin(orEmpty(newPin));
  if (written.ok()) rememberPin(newPin);
  return written;
}
