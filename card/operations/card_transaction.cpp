// The one sequence of the TAC transactions, read from a row.
#include "card_transaction.h"

#include <PCSC/pcsclite.h>

#include "Rijndael.h"
#include "card_access.h"
#include "card_confirm.h"
#include "card_operations.h"
#include "card_pin.h"
#include "card_properties.h"
#include "card_seal.h"
#include "hex_text.h"

namespace txn {

const Text256& inputText(Input input) {
  const CardContext& c = cardContext;
  switch (input) {
    case Input::PCode: return c.PCode;
    case Input::Amount: return c.Amount;
    case Input::FdId: return c.FdId;
    case Input::FdChkCode: return c.FdChkCode;
    case Input::ServerDateTime: return c.ServerDateTime;
    case Input::InAccountNo: return c.InAccountNo;
    case Input::AccountNo: return c.AccountNo_;
    case Input::InBankNo: return c.InBankNo;
    case Input::FeeType: return c.FeeType;
    case Input::FeeName: return c.FeeName;
    case Input::MerchantId: return c.MerchantId;
    case Input::TransactionType: return c.TransactionType;
    case Input::ApplyKind: return c.ApplyKind;
  }
  return c.PCode;
}

const char* inputName(Input input) {
  switch (input) {
    case Input::PCode: return "PCode";
    case Input::Amount: return "Amount";
    case Input::FdId: return "FdId";
    case Input::FdChkCode: return "FdChkCode";
    case Input::ServerDateTime: return "ServerDateTime";
    case Input::InAccountNo: return "InAccountNo";
    case Input::AccountNo: return "AccountNo";
    case Input::InBankNo: return "InBankNo";
    case Input::FeeType: return "FeeType";
    case Input::FeeName: return "FeeName";
    case Input::MerchantId: return "MerchantId";
    case Input::TransactionType: return "TransactionType";
    case Input::ApplyKind: return "ApplyKind";
  }
  return "";
}

namespace {

// The status of one check, converted when it is not 0.
int64_t runCheck(const Check& check, CRijndael* sessionCipher) {
  switch (check.kind) {
    case Check::Kind::Length:
      if (inputText(check.input).size() == check.length) return kStatusSuccess;
      break;
    case Check::Kind::NotEmpty:
      if (!inputText(check.input).empty()) return kStatusSuccess;
      break;
    case Check::Kind::Amount:
      if (card_AmountValid()) return kStatusSuccess;
      break;
    case Check::Kind::AccountOfCard:
      if (card_CheckAccountValid(cardContext.AccountNo_.c_str())) return kStatusSuccess;
      break;
    case Check::Kind::SessionKey: return card_pcsc_stringify_error(card_calcSessionKey(sessionCipher));
  }
  return card_pcsc_stringify_error(check.code);
}

// The row's inputs joined, each character sent as its own code.
bool buildTacCommand(const Transaction& t, TacCommand* command) {
  FixedText<256> text;
  for (Input input : t.tacData)
    if (!text.append(inputText(input).view())) return false;
  if (static_cast<int>(text.size()) != t.lc) return false;
  char lc[3];
  const uint8_t lcByte = static_cast<uint8_t>(t.lc);
  card_EncodeHex(&lcByte, 1, lc);
  char data[2 * 255 + 1];
  card_EncodeHex(reinterpret_cast<const uint8_t*>(text.c_str()), t.lc, data);
  command->Lc.set(lc);
  command->Data.set(data);
  return true;
}

int64_t sendTac(const TacCommand& command) {
  return card_pcsc_stringify_error(
      TransmitCommand("00", "E2", "10", "80", command.Lc.c_str(), command.Data.c_str(), "00"));
}

// The card that came back is the card that was read: the PIN is proved on it
// first, then its number is read again and compared.
int64_t sameCardAfterPin(const char* pin) {
  int64_t status = kStatusSuccess;
  card_VerifyPIN(pin, &status);
  if (status != kStatusSuccess) return status;
  const Text256 before = cardContext.CardNo;
  card_ReadBasicData(&status);
  if (status != kStatusSuccess) return status;
  if (!(cardContext.CardNo == before.view())) return card_pcsc_stringify_error(kStatusCardChanged);
  return kStatusSuccess;
}

Path pathOf(const Transaction& t) {
  const int32_t type = cardContext.ReaderType;
  if (type < 1 || type > 3) return Path::NoBranch;
  return t.paths[static_cast<std::size_t>(type - 1)];
}

// The reader type's path, up to the card's answer to the TAC command.
int64_t runPath(const Transaction& t, const char* pin, const TacCommand& command) {
  int64_t status = kStatusSuccess;
  switch (pathOf(t)) {
    case Path::NoBranch: return card_pcsc_stringify_error(kStatusBadReaderType);
    case Path::Tac: return sendTac(command);
    case Path::VerifyThenTac:
      card_VerifyPIN(pin, &status);
      return status != kStatusSuccess ? status : sendTac(command);
    case Path::Confirm:
      status = card_ConfirmOnScreen(t);
      if (status != kStatusSuccess) return card_pcsc_stringify_error(status);
      status = sameCardAfterPin(pin);
      return status != kStatusSuccess ? status : sendTac(command);
    case Path::PinPad:
      status = card_ConfirmOnPinPad(t, pin, command);
      if (status == kStatusSuccess && t.marksNoPinVerified) cardContext.tworeadernoverifypin = true;
      return status;
  }
  return card_pcsc_stringify_error(kStatusBadReaderType);
}

}  // namespace

void card_RunTransaction(const Transaction& t, const char* pinText, int64_t* status) {
  const char* pin = pinText ? pinText : "";
  // A PIN-pad type on a reader without a pad: no window, no card command.
  *status = card_CheckReaderType();
  if (*status != kStatusSuccess) {
    *status = card_pcsc_stringify_error(*status);
    return;
  }
  if (t.refusesLongPin && !card_PinFits(pin)) {
    *status = card_pcsc_stringify_error(kStatusPinTooLong);
    return;
  }
  card_ReadBasicData(status);
  if (*status != kStatusSuccess) return;
  CRijndael sessionCipher;  // made by the row's session-key step, used by the seal
  for (const Check& check : t.checks) {
    *status = runCheck(check, &sessionCipher);
    if (*status != kStatusSuccess) return;
  }
  TacCommand command;
  if (!buildTacCommand(t, &command)) {
    *status = card_pcsc_stringify_error(static_cast<int64_t>(SCARD_F_INTERNAL_ERROR));
    return;
  }
  *status = runPath(t, pin, command);
  if (*status != kStatusSuccess) return;
  // Read at once: nothing may overwrite the card's answer before it is cut.
  if (!card_TacAnswerWhole()) {
    *status = card_ShortAnswer();
    return;
  }
  TacAnswer answer;
  if (!card_CutTacAnswer(&answer) || !card_SealTAC(answer, sessionCipher))
    *status = card_pcsc_stringify_error(static_cast<int64_t>(SCARD_E_NO_MEMORY));
}

}  // namespace txn
