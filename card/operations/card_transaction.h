// The TAC transactions share one sequence:
//
//   PIN length -> card read -> the row's checks in order (the session-key
//   step and the account check where the row puts them) -> TAC command ->
//   the reader type's path -> result cut -> seal
//
// What differs between them is a row of this type (the rows are in
// card_transactions.cpp): the checks, the TAC input data, the path of each
// reader type, the short-window codes, and the windows with their texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "card_context.h"
#include "card_outcome.h"
#include "card_status.h"

namespace txn {

// The page's inputs a transaction reads (card-context fields).
enum class Input { PCode, Amount, FdId, FdChkCode, ServerDateTime, InAccountNo, AccountNo, InBankNo, FeeType, FeeName, MerchantId, TransactionType, ApplyKind };

const Text256& inputText(Input input);
// The property the page sets for an input.
const char* inputName(Input input);

// One step of a row's checks; the first that fails ends the transaction
// with its code.
struct Check {
  enum class Kind {
    Length,         // the input is exactly `length` characters
    NotEmpty,       // the input is not empty
    Amount,         // the page wrote 1 to 12 digits, signed as `length` (14) characters
    AccountOfCard,  // AccountNo is one of the card's accounts
    SessionKey,     // the session-key step (its own codes)
  };
  Kind kind;
  Input input;
  std::size_t length;
  int64_t code;
};

constexpr Check length(Input input, std::size_t n, int64_t code) { return {Check::Kind::Length, input, n, code}; }
constexpr Check notEmpty(Input input, int64_t code) { return {Check::Kind::NotEmpty, input, 0, code}; }
constexpr Check amount() { return {Check::Kind::Amount, Input::Amount, 14, kStatusBadAmount}; }
constexpr Check accountOfCard() { return {Check::Kind::AccountOfCard, Input::AccountNo, 0, kStatusNoSuchAccount}; }
constexpr Check sessionKey() { return {Check::Kind::SessionKey, Input::PCode, 0, kStatusSuccess}; }

// What a reader type does with the ready TAC command.
enum class Path {
  NoBranch,       // none: 5042, nothing sent
  Tac,            // the TAC command at once
  VerifyThenTac,  // the PIN from the page, then the TAC command
  Confirm,        // the confirmation loop, the PIN, the same card, then the TAC command
  PinPad,         // a PIN-pad window sends the commands itself
};

enum class ConfirmWindow { CheckCardEvent, transferdlg, transferaccdlg };
enum class PadWindow { TwoReaderShow1, TwoReaderShow5, TwoReaderShowN, TwoReaderShow_Doinquiry2, TwoReaderShow_DoTransfer2 };

// A value shown beside a label.
enum class Shown {
  PayerAccount,  // account display text of IssuerBankNo and AccountNo
  PayeeAccount,  // account display text of InBankNo and InAccountNo
  Date,          // date display text of ServerDateTime
  Amount,        // amount display text of the signed Amount
  FeeName,
  FeeType,
  InAccountNo,
  MerchantId,
  Purchase,      // the fixed text "消費購物"
  TransactionType,
  ApplyKind,
};

// The page's inputs a shown value is made of (beside shownText, card_confirm.cpp).
std::span<const Input> shownInputs(Shown value);

// Four label/value pairs: labels in fields 1, 3, 5, 7, values in 2, 4, 6, 8.
struct Detail {
  const char* label;
  Shown value;
};
using Details = std::array<Detail, 4>;

enum class PinFrom { Method, Remembered };  // the method's PIN text, or Pin

// The short PIN-pad window of reader type 2 or 3.
struct ShortWindow {
  PadWindow window;
  const char* title;
  const char* field4;               // instruction line, or nullptr (window's default)
  bool titleFromDispTitle = false;  // DispTitle when it is at least 3 bytes long
};

// The detailed PIN-pad window (TwoReaderShowN) of the codes outside the short ones.
struct DetailedWindow {
  const char* title;
  Details details;
  std::array<const char*, 2> tfield4;  // instruction line for reader types 2 and 3
  PinFrom pin;
};

struct Transaction {
  const char* name;
  bool refusesLongPin;  // 6002 for a PIN text of more than 16 characters, before the card is read
  std::span<const Check> checks;
  std::span<const Input> tacData;  // joined without separators
  int lc;                          // their length, the TAC command's Lc
  std::array<Path, 3> paths;       // reader types 1, 2, 3; any other type has no branch

  // Reader type 1, path Confirm.
  ConfirmWindow confirmWindow = ConfirmWindow::transferdlg;
  const char* confirmTitle = nullptr;
  const Details* confirmDetails = nullptr;  // nullptr: no details
  int maxPasses = 0;                        // 0: until the customer confirms, cancels or lets it run out

  // Reader types 2 and 3, path PinPad: the short window for the short codes,
  // the detailed one (when the row has one) for every other code.
  // Without a detailed window, only these codes have a window (5042 for the others).
  std::span<const std::string_view> shortCodes = {};
  std::array<ShortWindow, 2> shortWindows = {};
  const DetailedWindow* detailed = nullptr;
  bool marksNoPinVerified = false;  // sets tworeadernoverifypin on success
};

// The sum of the lengths the checks demand of the TAC input data: a row
// whose Lc is not this is a fault the build catches.
constexpr int checkedDataLength(const Transaction& t) {
  int total = 0;
  for (Input input : t.tacData) {
    int found = -1;
    for (const Check& c : t.checks)
      if ((c.kind == Check::Kind::Length || c.kind == Check::Kind::Amount) && c.input == input)
        found = static_cast<int>(c.length);
    if (found < 0) return -1;
    total += found;
  }
  return total;
}

// Every row (card_transactions.cpp), for the page reference.
std::span<const Transaction* const> card_TransactionRows();

// The one sequence, run for a row with the method's PIN text.
CardOutcome card_RunTransaction(const Transaction& t, const char* pin);

}  // namespace txn
