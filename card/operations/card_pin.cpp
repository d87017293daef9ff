// PIN verification and change.
#include "card_pin.h"

#include "TwoReaderShow.h"
#include "card_access.h"
#include "card_context.h"
#include "card_read_data.h"
#include "card_remembered_pin.h"
#include "pin_block.h"
#include "secure_wipe.h"

namespace {

constexpr const char* kChangeTitle = "密碼變更";
constexpr const char* kChangeInstruction = "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";
// The PIN-pad reader's own change: it asks for the old and the new PIN.
constexpr const char* kPadChangeData = "F0F0F0F0F0F0F0F0";

const char* orEmpty(const char* text) { return text ? text : ""; }

// Sends one command carrying a PIN block. The send buffer, which then holds
// the block, is wiped once the card has answered.
int32_t transmitPinBlock(const char* ins, const char* p1, const char* p2, const char* pin) {
  dlg::PinBlock block;
  block.build(pin);  // the callers have checked that it fits
  const int32_t result = TransmitCommand("00", ins, p1, p2, "08", block.hex(), nullptr);
  secure_wipe(cardContext.SendBuffer, sizeof cardContext.SendBuffer);
  return result;
}

void rememberPin(const char* pin) { card_RememberPin(pin); }

// The PIN-pad window of the change, reader types 2 and 3.
int64_t changeOnPinPad(const char* oldPin, const char* newPin) {
  TwoReaderShow window;
  window.settitleMsg(kChangeTitle);
  if (cardContext.ReaderType == 2) {
    window.set_ReaderType(2);
    window.set_m_CLA("00");
    window.set_m_INS("20");
    window.set_m_P1("00");
    window.set_m_LC("08");
    window.set_m_Data(kPadChangeData);
    window.set_m_LE(nullptr);
    window.set_m_P2("10");
  } else {
    window.setfield4Msg(kChangeInstruction);
    window.set_ReaderType(3);
    window.set_PIN(orEmpty(oldPin));
    window.set_NewPIN(orEmpty(newPin));
    window.set_changePin(true);
  }
  const int32_t result = window.runModal();
  // The window sent the PIN blocks; nothing of them stays behind.
  secure_wipe(cardContext.SendBuffer, sizeof cardContext.SendBuffer);
  return card_pcsc_stringify_error(result);
}

}  // namespace

bool card_PinFits(const char* pin) { return dlg::PinBlock::fits(pin); }

bool card_VerifyPIN(const char* pin, int64_t* status) {
  if (const int64_t readerType = card_CheckReaderType(); readerType != kStatusSuccess) {
    *status = card_pcsc_stringify_error(readerType);
    return true;
  }
  if (!card_PinFits(pin)) {
    *status = card_pcsc_stringify_error(kStatusPinTooLong);
    return true;
  }
  const int32_t result = cardContext.ReaderType == 2
                             ? TransmitCommand("80", "20", "00", "10", nullptr, nullptr, nullptr)
                             : transmitPinBlock("20", "00", "10", orEmpty(pin));
  *status = card_pcsc_stringify_error(result);
  if (*status != kStatusSuccess) return true;
  cardContext.onceverifypin = true;
  rememberPin(pin);
  return true;
}

bool card_ChangePIN(const char* oldPin, const char* newPin, int64_t* status) {
  if (const int64_t readerType = card_CheckReaderType(); readerType != kStatusSuccess) {
    *status = card_pcsc_stringify_error(readerType);
    return true;
  }
  if (!card_PinFits(oldPin) || !card_PinFits(newPin)) {
    *status = card_pcsc_stringify_error(kStatusPinTooLong);
    return true;
  }
  if (!card_SelectFile("00C2", status)) return true;

  if (cardContext.ReaderType == 2 || cardContext.ReaderType == 3) {
    *status = changeOnPinPad(oldPin, newPin);
    if (*status != kStatusSuccess) return true;
    cardContext.onceverifypin = true;
    rememberPin(newPin);
    return true;
  }

  card_VerifyPIN(oldPin, status);
  if (*status != kStatusSuccess) return true;
  // The PIN is record 1 of the PIN file, written once the old PIN is proved.
  *status = card_pcsc_stringify_error(transmitPinBlock("D2", "01", "04", orEmpty(newPin)));
  if (*status == kStatusSuccess) rememberPin(newPin);
  return true;
}
