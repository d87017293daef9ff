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
#include <iterator>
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

// What an input must be, whichever row checks it: the one table of input
// checks, in the order of Input.
struct InputRule {
  enum class Kind {
    Length,    // exactly `length` characters
    Amount,    // the page wrote 1 to 12 digits, signed as `length` (14) characters
    NotEmpty,  // not empty; no length of its own
  };
  Input input;
  Kind kind;
  std::size_t length;
  int64_t code;  // what the transaction ends with when the input is not so
};

inline constexpr InputRule kInputRules[] = {
    {Input::PCode, InputRule::Kind::Length, 4, kStatusBadPCode},
    {Input::Amount, InputRule::Kind::Amount, 14, kStatusBadAmount},
    {Input::FdId, InputRule::Kind::Length, 8, kStatusBadFdId},
    {Input::FdChkCode, InputRule::Kind::Length, 8, kStatusBadFdChkCode},
    {Input::ServerDateTime, InputRule::Kind::Length, 14, kStatusBadServerDateTime},
    {Input::InAccountNo, InputRule::Kind::Length, 16, kStatusBadInAccountNo},
    {Input::AccountNo, InputRule::Kind::Length, 16, kStatusBadAccountNo},
    {Input::InBankNo, InputRule::Kind::Length, 8, kStatusBadInBankNo},
    {Input::FeeType, InputRule::Kind::Length, 5, kStatusBadFeeType},
    {Input::FeeName, InputRule::Kind::NotEmpty, 0, kStatusBadFeeName},
    {Input::MerchantId, InputRule::Kind::Length, 30, kStatusBadMerchantId},
    {Input::TransactionType, InputRule::Kind::Length, 2, kStatusBadTransactionType},
    {Input::ApplyKind, InputRule::Kind::Length, 3, kStatusBadApplyKind},
};

constexpr const InputRule& inputRule(Input input) { return kInputRules[static_cast<std::size_t>(input)]; }

constexpr bool rulesInInputOrder() {
  for (std::size_t i = 0; i < std::size(kInputRules); ++i)
    if (kInputRules[i].input != static_cast<Input>(i)) return false;
  return std::size(kInputRules) == static_cast<std::size_t>(Input::ApplyKind) + 1;
}
static_assert(rulesInInputOrder(), "one rule per input, in the order of Input");

// One step of a row's check order; the first that fails ends the transaction
// with its code.
struct Check {
  enum class Kind {
    Input,          // the input's rule (kInputRules)
    AccountOfCard,  // AccountNo is one of the card's accounts: 5038
    SessionKey,     // the session-key step (its own codes)
  };
  Kind kind;
  txn::Input input = txn::Input::PCode;
};

constexpr Check check(Input input) { return {Check::Kind::Input, input}; }
inline constexpr Check kAccountOfCard{Check::Kind::AccountOfCard};
inline constexpr Check kSessionKey{Check::Kind::SessionKey};

// What a reader type does with the ready TAC command.
enum class Path {
  NoBranch,       // none: 5042, nothing sent
  Tac,            // the TAC command at once
  VerifyThenTac,  // the PIN from the page, then the TAC command
  Confirm,        // the confirmation loop, the PIN, the same card, then the TAC command
  PinPad,         // the commands sent while a PIN-pad window is up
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

// The detailed PIN-pad window (TwoReaderShowN).
struct DetailedWindow {
  const char* title;
  Details details;
  std::array<const char*, 2> tfield4;  // instruction line for reader types 2 and 3 (padIndex)
  PinFrom pin;
};

// Which PIN-pad window a code of PCode gets on reader types 2 and 3.
enum class PadChoice {
  ShortWindow,        // the short window, whatever the code
  DetailedUnlessShort,  // the short window for the short codes, the detailed one for the others
  OnlyShortCodes,     // the short window for the short codes; any other code: 5042, nothing sent
};

// shortWindows and tfield4 hold reader type 2's entry, then reader type 3's.
constexpr std::size_t padIndex(int32_t readerType) { return readerType == 3 ? 1 : 0; }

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

  // Reader types 2 and 3, path PinPad.
  PadChoice padChoice = PadChoice::ShortWindow;
  std::span<const std::string_view> shortCodes = {};
  std::array<ShortWindow, 2> shortWindows = {};  // by padIndex
  const DetailedWindow* detailed = nullptr;      // PadChoice::DetailedUnlessShort
  bool marksNoPinVerified = false;  // sets tworeadernoverifypin on success
};

// A row is whole when every input of its TAC data is checked to a length
// and those lengths add up to its Lc, and its PIN-pad choice has the
// windows it names: the build checks every row (card_transactions.cpp).
constexpr bool rowIsWhole(const Transaction& t) {
  int total = 0;
  for (Input input : t.tacData) {
    bool checked = false;
    for (const Check& c : t.checks) checked = checked || (c.kind == Check::Kind::Input && c.input == input);
    if (!checked || inputRule(input).kind == InputRule::Kind::NotEmpty) return false;
    total += static_cast<int>(inputRule(input).length);
  }
  const bool windows = t.padChoice == PadChoice::DetailedUnlessShort ? t.detailed != nullptr && !t.shortCodes.empty()
                       : t.padChoice == PadChoice::OnlyShortCodes   ? t.detailed == nullptr && !t.shortCodes.empty()
                                                                    : t.detailed == nullptr && t.shortCodes.empty();
  return total == t.lc && windows;
}

// Every row (card_transactions.cpp), for the page reference.
std::span<const Transaction> transactionRows();

// The one sequence, run for a row with the method's PIN text.
CardOutcome runTransaction(const Transaction& t, const char* pin);

}  // namespace txn
