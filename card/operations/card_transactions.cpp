// The rows of the TAC transactions, and one short entry per transaction.
#include "card_transactions.h"

#include <algorithm>
#include <string_view>

#include "card_transaction.h"

namespace txn {
namespace {

using I = Input;

// For the short windows of DoCheckTAC. On reader type 2 it is the fallback, since that window
// takes DispTitle when it is at least 3 bytes long.
constexpr const char* kInquiryTitle = "資訊查詢";
constexpr const char* kTransferTitle = "轉出資料確認";
constexpr const char* kCheckCardTitle = "交易確認 Transaction confirmation";

// The PIN-pad windows' instruction lines. The two spaced ones are the
// system's own texts as they stand: the inquiry's has two blanks before its
// last character, the transfers' and payments' one.
constexpr const char* kInstructionA = "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";
constexpr const char* kInstructionB = "並 依 照 字 幕 顯 示 需 要 按 讀 卡 機 上";
constexpr const char* kInquiryInstruction = "並 依 照 字 幕 顯 示 需 要 按 讀 卡 機  上";

// --- Check orders and TAC data ----------------------------------------------

constexpr Check kInquiryChecks[] = {check(I::FdChkCode), check(I::AccountNo), check(I::PCode), kSessionKey,
                                    kAccountOfCard};
// buildTacCommand joins the inputs in exactly this order, whatever the order of the checks. The
// lengths give the row's Lc: 4 + 8 + 16 = 28, or 0x1C.
constexpr Input kInquiryData[] = {I::PCode, I::FdChkCode, I::AccountNo};
// The same three inputs and the same 28 bytes as kInquiryData, but with the account before
// FdChkCode. The build compares only lengths, so a swap of the two arrays would go unnoticed there
// and change the command's data.
constexpr Input kCheckData[] = {I::PCode, I::AccountNo, I::FdChkCode};

// The order decides which code the page gets when several inputs are bad. Here the account is
// looked up before the session-key step, the reverse of the inquiries: with both bad, the transfer
// ends with 5038. InBankNo is checked although it is not in kTransferData, because the payee's
// account text is made from it.
constexpr Check kTransferChecks[] = {
    check(I::FdId),        check(I::FdChkCode), check(I::PCode),    check(I::Amount), check(I::ServerDateTime),
    check(I::InAccountNo), check(I::AccountNo), kAccountOfCard,     check(I::InBankNo), kSessionKey,
};
// 4 + 14 + 8 + 8 + 14 + 16 + 16 = 80 bytes, or 0x50. The payee's account goes before the payer's.
constexpr Input kTransferData[] = {I::PCode,          I::Amount,      I::FdId,     I::FdChkCode,
                                   I::ServerDateTime, I::InAccountNo, I::AccountNo};

// FeeType is the third input checked but the sixth one sent. Its 5 characters bring the data to 4
// + 14 + 8 + 8 + 14 + 5 + 16 + 16 = 85 bytes, or 0x55.
constexpr Check kTaxChecks[] = {
    check(I::FdId),           check(I::FdChkCode),   check(I::FeeType),   check(I::PCode), check(I::Amount),
    check(I::ServerDateTime), check(I::InAccountNo), check(I::AccountNo), kAccountOfCard,  kSessionKey,
};
// The payer's account before the second account, the reverse of the transfer.
constexpr Input kTaxData[] = {I::PCode,          I::Amount,  I::FdId,      I::FdChkCode,
                              I::ServerDateTime, I::FeeType, I::AccountNo, I::InAccountNo};

// FeeName is checked for the windows that show it. It cannot join the TAC data as it stands: its
// rule is NotEmpty, which fixes no length, and rowIsWhole refuses such an input.
constexpr Check kFeeChecks[] = {
    check(I::FdId),      check(I::FdChkCode), check(I::PCode),   check(I::Amount), check(I::ServerDateTime),
    check(I::AccountNo), kAccountOfCard,      check(I::FeeName), kSessionKey,
};
// 4 + 14 + 8 + 8 + 14 + 16 = 64 bytes, or 0x40; the payer's account is the only one sent.
constexpr Input kFeeData[] = {I::PCode, I::Amount, I::FdId, I::FdChkCode, I::ServerDateTime, I::AccountNo};

constexpr Check kPurchaseChecks[] = {
    check(I::FdId),       check(I::FdChkCode), check(I::PCode), check(I::Amount), check(I::ServerDateTime),
    check(I::MerchantId), check(I::AccountNo), kAccountOfCard,  kSessionKey,
};
// MerchantId must come at its full 30 characters, since nothing here pads it: 4 + 14 + 8 + 8 + 14
// + 30 + 16 = 94 bytes, or 0x5E.
constexpr Input kPurchaseData[] = {I::PCode,          I::Amount,     I::FdId,     I::FdChkCode,
                                   I::ServerDateTime, I::MerchantId, I::AccountNo};

// The account is not checked against the card's.
constexpr Check kCardSetChecks[] = {
    check(I::PCode),          check(I::Amount),          check(I::AccountNo),  check(I::FdChkCode),
    check(I::ServerDateTime), check(I::TransactionType), check(I::ApplyKind), kSessionKey,
};
// 4 + 14 + 16 + 8 + 14 + 2 + 3 = 61 bytes, or 0x3D. FdId is neither checked nor sent in this row.
constexpr Input kCardSetData[] = {I::PCode,          I::Amount,          I::AccountNo, I::FdChkCode,
                                  I::ServerDateTime, I::TransactionType, I::ApplyKind};

// --- Short codes and windows --------------------------------------------------

constexpr std::string_view kTransferShortCodes[] = {"2521", "2522", "2523", "2524"};
// With PCode "2531" a PIN-pad reader gets the short window; with a code not listed here it gets
// kTaxDetailed.
constexpr std::string_view kTaxShortCodes[] = {"2531", "2532"};
constexpr std::string_view kFeeShortCodes[] = {"2561", "2562", "2563", "2564"};
constexpr std::string_view kPurchaseShortCodes[] = {"2541"};
// Reader types 2 and 3 have a window for this code only.
constexpr std::string_view kCardSetShortCodes[] = {"2566"};

// The short windows of the transfers and payments: reader type 2's, and
// TwoReaderShow1 with an instruction line for reader type 3.
constexpr std::array<ShortWindow, 2> transferShortWindows(PadWindow type2, const char* type3Instruction) {
  // The order is fixed by padIndex: entry 0 is reader type 2, entry 1 is reader type 3. The
  // nullptr leaves type 2 with its window's default instruction line.
  return {{{type2, kTransferTitle, nullptr}, {PadWindow::TwoReaderShow1, kTransferTitle, type3Instruction}}};
}

// The position of a pair picks its window fields: the first pair fills fields 1 and 2, the last 7
// and 8. PayeeAccount joins InBankNo and InAccountNo.
constexpr Details kTransferConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"轉入帳號", Shown::PayeeAccount},
    {"交易日期", Shown::Date},
    {"金    額", Shown::Amount},
}};
// The tax and the fee payment confirm the same four values.
constexpr Details kPaymentConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"繳款類別", Shown::FeeName},
    {"銷帳編號", Shown::InAccountNo},
    {"金    額", Shown::Amount},
}};
// Shown::Purchase is a fixed text and reads no input. The merchant appears only in the PIN-pad
// readers' detailed window, kPurchaseDetailed.
constexpr Details kPurchaseConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"交易類別", Shown::Purchase},
    {"交易日期", Shown::Date},
    {"金    額", Shown::Amount},
}};
// By the time this is shown, the account, date, TransactionType and ApplyKind have passed their
// length rules in kCardSetChecks.
constexpr Details kCardSetConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"交易類別", Shown::TransactionType},
    {"交易日期", Shown::Date},
    {"申辦業務", Shown::ApplyKind},
}};

// The same four values as kTransferConfirmDetails, with a different label for the amount.
constexpr DetailedWindow kTransferDetailed{
    .title = kTransferTitle,
    .details = {{
        {"轉出帳號", Shown::PayerAccount},
        {"轉入帳號", Shown::PayeeAccount},
        {"交易日期", Shown::Date},
        {"交易金額", Shown::Amount},
    }},
    .tfield4 = {kInstructionA, kInstructionA},
    .pin = PinFrom::Method,
};
// The tax payment's window shows FeeType and takes the remembered PIN.
constexpr DetailedWindow kTaxDetailed{
    .title = kTransferTitle,
    .details = {{
        {"轉出帳號", Shown::PayerAccount},
        {"繳款類別", Shown::FeeType},
        {"銷帳編號", Shown::InAccountNo},
        {"交易金額", Shown::Amount},
    }},
    .tfield4 = {kInstructionA, kInstructionB},
    .pin = PinFrom::Remembered,
};
// Differs from kTaxDetailed in two places: the second value is FeeName instead of FeeType, and the
// PIN is the one passed to the method.
constexpr DetailedWindow kFeeDetailed{
    .title = kTransferTitle,
    .details = {{
        {"轉出帳號", Shown::PayerAccount},
        {"繳款類別", Shown::FeeName},
        {"銷帳編號", Shown::InAccountNo},
        {"交易金額", Shown::Amount},
    }},
    .tfield4 = {kInstructionA, kInstructionB},
    .pin = PinFrom::Method,
};
constexpr DetailedWindow kPurchaseDetailed{
    .title = kTransferTitle,
    .details = {{
        {"轉出帳號", Shown::PayerAccount},
        {"特約商店", Shown::MerchantId},
        {"交易日期", Shown::Date},
        {"交易金額", Shown::Amount},
    }},
    .tfield4 = {kInstructionA, kInstructionA},
    .pin = PinFrom::Method,
};

// The three transfers differ in the confirmation window of reader type 1 and
// the short window of reader type 2.
constexpr Transaction transfer(const char* name, ConfirmWindow confirmWindow, PadWindow shortType2) {
  // Members left out keep their defaults: maxPasses 0 sets no limit on the confirmation passes,
  // and marksNoPinVerified stays false. The row holds spans and pointers, not copies, so the
  // tables it names must stay at namespace scope.
  return {
      .name = name,
      .refusesLongPin = true,
      .checks = kTransferChecks,
      .tacData = kTransferData,
      .lc = 0x50,
      .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
      .confirmWindow = confirmWindow,
      .confirmTitle = kTransferTitle,
      .confirmDetails = &kTransferConfirmDetails,
      .padChoice = PadChoice::DetailedUnlessShort,
      .shortCodes = kTransferShortCodes,
      .shortWindows = transferShortWindows(shortType2, kInstructionB),
      .detailed = &kTransferDetailed,
  };
}

// --- The rows -------------------------------------------------------------------

constexpr Transaction kRows[] = {
    // Inquiries.
    {
        .name = "DoInquiryTAC",
        .refusesLongPin = false,
        .checks = kInquiryChecks,
        .tacData = kInquiryData,
        .lc = 0x1C,
        .paths = {Path::Confirm, Path::Tac, Path::NoBranch},
        .confirmWindow = ConfirmWindow::CheckCardEvent,
        .confirmTitle = kCheckCardTitle,
        .maxPasses = 3,
    },
    {
        .name = "DoInquiryTAC2",
        .refusesLongPin = false,
        .checks = kInquiryChecks,
        .tacData = kInquiryData,
        .lc = 0x1C,
        .paths = {Path::VerifyThenTac, Path::Tac, Path::NoBranch},
    },
    {
        .name = "DoCheckTAC",
        .refusesLongPin = false,
        .checks = kInquiryChecks,
        .tacData = kCheckData,
        .lc = 0x1C,
        .paths = {Path::Tac, Path::PinPad, Path::PinPad},
        .padChoice = PadChoice::ShortWindow,
        .shortWindows = {{
            {PadWindow::TwoReaderShow_Doinquiry2, kInquiryTitle, nullptr, true},
            {PadWindow::TwoReaderShow1, kInquiryTitle, kInquiryInstruction},
        }},
        .marksNoPinVerified = true,
    },
    // Transfers: the plain one, the one with the other short window of reader
    // type 2, and the one with the keyboard's confirmation window (the
    // application brought to the front before it).
    transfer("DoTransferTAC", ConfirmWindow::transferdlg, PadWindow::TwoReaderShow_DoTransfer2),
    transfer("DoNBTransferTAC", ConfirmWindow::transferdlg, PadWindow::TwoReaderShow5),
    transfer("GenTransferAccData", ConfirmWindow::transferaccdlg, PadWindow::TwoReaderShow_DoTransfer2),
    // Payments.
    {
        .name = "DoPayTaxTAC",
        .refusesLongPin = true,
        .checks = kTaxChecks,
        .tacData = kTaxData,
        .lc = 0x55,
        .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
        .confirmTitle = kTransferTitle,
        .confirmDetails = &kPaymentConfirmDetails,
        .padChoice = PadChoice::DetailedUnlessShort,
        .shortCodes = kTaxShortCodes,
        .shortWindows = transferShortWindows(PadWindow::TwoReaderShow_DoTransfer2, kInstructionB),
        .detailed = &kTaxDetailed,
    },
    {
        .name = "DoPayFeeTAC",
        .refusesLongPin = true,
        .checks = kFeeChecks,
        .tacData = kFeeData,
        .lc = 0x40,
        .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
        .confirmTitle = kTransferTitle,
        .confirmDetails = &kPaymentConfirmDetails,
        .padChoice = PadChoice::DetailedUnlessShort,
        .shortCodes = kFeeShortCodes,
        .shortWindows = transferShortWindows(PadWindow::TwoReaderShow_DoTransfer2, kInstructionB),
        .detailed = &kFeeDetailed,
    },
    {
        .name = "DoPayMoneyTAC",
        .refusesLongPin = true,
        .checks = kPurchaseChecks,
        .tacData = kPurchaseData,
        .lc = 0x5E,
        .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
        .confirmTitle = kTransferTitle,
        .confirmDetails = &kPurchaseConfirmDetails,
        .padChoice = PadChoice::DetailedUnlessShort,
        .shortCodes = kPurchaseShortCodes,
        .shortWindows = transferShortWindows(PadWindow::TwoReaderShow_DoTransfer2, kInstructionA),
        .detailed = &kPurchaseDetailed,
    },
    // The service application made with the card.
    {
        .name = "DoATMCardSetTAC",
        .refusesLongPin = true,
        .checks = kCardSetChecks,
        .tacData = kCardSetData,
        .lc = 0x3D,
        .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
        .confirmTitle = kTransferTitle,
        .confirmDetails = &kCardSetConfirmDetails,
        .padChoice = PadChoice::OnlyShortCodes,
        .shortCodes = kCardSetShortCodes,
        .shortWindows = transferShortWindows(PadWindow::TwoReaderShow5, kInstructionB),
    },
};

// Changing a transfer's lc to 0x51 stops the build, because its inputs add up to 80; so does
// dropping the check of an input that is sent. The order of the TAC data is not covered.
static_assert(std::all_of(std::begin(kRows), std::end(kRows), rowIsWhole));

// The row of a transaction, found when the build runs.
constexpr std::size_t rowOf(std::string_view name) {
  // The first match wins, so a second row with the same name could not be reached through rowOf.
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (name == kRows[i].name) return i;
  // Reaching a throw is not allowed in a constant expression, so a misspelt name in an entry below
  // fails the build instead of running the wrong row.
  throw "no row of that name";
}

template <std::size_t Row>
CardOutcome run(const char* pin) {
  return runTransaction(kRows[Row], pin);
}

}  // namespace

std::span<const Transaction> transactionRows() { return kRows; }

}  // namespace txn

// Reader type 1 confirms on screen in at most three passes, then proves the PIN. Type 2 sends the
// TAC command at once. Type 3 ends with 5042 after the card read and the checks.
CardOutcome card_DoInquiryTAC(const char* pin) { return txn::run<txn::rowOf("DoInquiryTAC")>(pin); }
// Differs from DoInquiryTAC on reader type 1 only: the PIN is verified straight away, with no
// confirmation window and no second card read.
CardOutcome card_DoInquiryTAC2(const char* pin) { return txn::run<txn::rowOf("DoInquiryTAC2")>(pin); }
// Reader type 1 sends the command at once; types 2 and 3 go through a PIN-pad window, and success
// there sets tworeadernoverifypin.
CardOutcome card_DoCheckTAC(const char* pin) { return txn::run<txn::rowOf("DoCheckTAC")>(pin); }
CardOutcome card_DoTransferTAC(const char* pin) { return txn::run<txn::rowOf("DoTransferTAC")>(pin); }
// Differs from DoTransferTAC only on reader type 2 with a short code, where TwoReaderShow5 opens.
CardOutcome card_DoNBTransferTAC(const char* pin) { return txn::run<txn::rowOf("DoNBTransferTAC")>(pin); }
// Differs from DoTransferTAC only on reader type 1, where transferaccdlg is the confirmation
// window.
CardOutcome card_GenTransferAccData(const char* pin) { return txn::run<txn::rowOf("GenTransferAccData")>(pin); }
// The detailed window takes the remembered PIN, yet the pin passed here still counts: more than 16
// characters ends the run before the card is read, and reader type 1 verifies it.
CardOutcome card_DoPayTaxTAC(const char* pin) { return txn::run<txn::rowOf("DoPayTaxTAC")>(pin); }
CardOutcome card_DoPayFeeTAC(const char* pin) { return txn::run<txn::rowOf("DoPayFeeTAC")>(pin); }
CardOutcome card_DoPayMoneyTAC(const char* pin) { return txn::run<txn::rowOf("DoPayMoneyTAC")>(pin); }
// On reader types 2 and 3 any PCode other than "2566" ends with 5042, and no TAC command is sent.
CardOutcome card_DoATMCardSetTAC(const char* pin) { return txn::run<txn::rowOf("DoATMCardSetTAC")>(pin); }
