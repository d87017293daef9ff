// The one sequence of the TAC transactions, read from a row.
#include "card_transaction.h"

#include <optional>

#include "Rijndael.h"
#include "card_access.h"
#include "card_commands.h"
#include "card_confirm.h"
#include "card_display_text.h"
#include "card_operations.h"
#include "card_pin.h"
#include "card_reader_check.h"
#include "card_properties.h"
#include "card_seal.h"
#include "hex.h"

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
    case Input::AccountNo: return c.TxnAccountNo;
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

// The outcome of an input's rule.
CardOutcome runRule(const InputRule& rule) {
  const Text256& text = inputText(rule.input);
  bool ok = false;
  switch (rule.kind) {
    case InputRule::Kind::Length:
      // Sealed and shown: only what every window draws as it is.
      ok = text.size() == rule.length && text::shownCharacters(text.view());
      break;
    case InputRule::Kind::Amount: ok = txn::amountValid(); break;
    case InputRule::Kind::NotEmpty: ok = !text.empty(); break;
  }
  return ok ? CardOutcome::success() : CardOutcome::program(rule.code);
}

// The outcome of one step of the check order.
CardOutcome runCheck(const Check& check, CRijndael* sessionCipher) {
  switch (check.kind) {
    case Check::Kind::Input: return runRule(inputRule(check.input));
    case Check::Kind::AccountOfCard:
      if (accounts::isCardsOwn(cardContext.TxnAccountNo.c_str())) return CardOutcome::success();
      return CardOutcome::program(kStatusNoSuchAccount);
    case Check::Kind::SessionKey: return mac::sessionKey(sessionCipher);
  }
  return CardOutcome::program(kStatusNoSuchAccount);
}

// The row's inputs joined, each character sent as its own code; false when
// they are not the row's Lc bytes.
bool buildTacCommand(const Transaction& t, CardApdu* command) {
  FixedText<256> text;
  for (Input input : t.tacData)
    if (!text.append(inputText(input).view())) return false;
  if (static_cast<int>(text.size()) != t.lc) return false;
  *command = apdu::tac(text.view());
  return true;
}

// The card that came back is the card that was read: the PIN is proved on it
// first, then its number is read again and compared.
CardOutcome sameCardAfterPin(const char* pin) {
  if (const CardOutcome verified = card_VerifyPIN(pin); !verified.ok()) return verified;
  const Text256 before = cardContext.CardNo;
  if (const CardOutcome read = card_ReadBasicData(); !read.ok()) return read;
  if (!(cardContext.CardNo == before.view())) return CardOutcome::program(kStatusCardChanged);
  return CardOutcome::success();
}

Path pathOf(const Transaction& t) {
  const int32_t type = cardContext.ReaderType;
  if (type < 1 || type > 3) return Path::NoBranch;
  return t.paths[static_cast<std::size_t>(type - 1)];
}

// The reader type's path, up to the card's answer to the TAC command.
CardResponse runPath(const Transaction& t, const char* pin, const CardApdu& command) {
  switch (pathOf(t)) {
    case Path::NoBranch: return CardResponse(CardOutcome::program(kStatusBadReaderType));
    case Path::Tac: return TransmitCommand(command);
    case Path::VerifyThenTac:
      if (const CardOutcome verified = card_VerifyPIN(pin); !verified.ok()) return CardResponse(verified);
      return TransmitCommand(command);
    case Path::Confirm:
      if (const CardOutcome confirmed = confirmOnScreen(t); !confirmed.ok()) return CardResponse(confirmed);
      if (const CardOutcome same = sameCardAfterPin(pin); !same.ok()) return CardResponse(same);
      return TransmitCommand(command);
    case Path::PinPad: {
      CardResponse answer = confirmOnPinPad(t, pin, command);
      if (answer.ok() && t.marksNoPinVerified) cardContext.tworeadernoverifypin = true;
      return answer;
    }
  }
  return CardResponse(CardOutcome::program(kStatusBadReaderType));
}

}  // namespace

CardOutcome runTransaction(const Transaction& t, const char* pinText) {
  const char* pin = pinText ? pinText : "";
  // A PIN-pad type on a reader without a pad: no window, no card command.
  if (const CardOutcome readerType = pad::checkReaderType(); !readerType.ok()) return readerType;
  if (t.refusesLongPin && !pin::fits(pin)) return CardOutcome::program(kStatusPinTooLong);
  if (const CardOutcome read = card_ReadBasicData(); !read.ok()) return read;
  CRijndael sessionCipher;  // made by the row's session-key step, used by the seal
  for (const Check& check : t.checks)
    if (const CardOutcome checked = runCheck(check, &sessionCipher); !checked.ok()) return checked;
  CardApdu command;
  if (!buildTacCommand(t, &command)) return CardOutcome::pcsc(PcscCode::InternalError);
  const CardResponse answer = runPath(t, pin, command);
  if (!answer.ok()) return answer.outcome();
  const std::optional<TacAnswer> cut = txn::cutTacAnswer(answer);
  if (!cut) return pcsc::shortAnswer();
  if (!txn::sealTac(*cut, sessionCipher)) return CardOutcome::pcsc(PcscCode::NoMemory);
  return CardOutcome::success();
}

}  // namespace txn
