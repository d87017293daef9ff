// The rows of the TAC transactions, and one short entry per transaction.
#include "card_transactions.h"

#include "card_transaction.h"

namespace txn {
namespace {

using I = Input;

constexpr const char* kInquiryTitle = "資訊查詢";
constexpr const char* kTransferTitle = "轉出資料確認";
constexpr const char* kCheckCardTitle = "交易確認 Transaction confirmation";

// The PIN-pad windows' instruction lines.
constexpr const char* kInstructionA = "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按";
constexpr const char* kInstructionB = "並 依 照 字 幕 顯 示 需 要 按 讀 卡 機 上";
constexpr const char* kInquiryInstruction = "並 依 照 字 幕 顯 示 需 要 按 讀 卡 機  上";

// --- Inquiries ------------------------------------------------------------

constexpr Check kInquiryChecks[] = {
    length(I::FdChkCode, 8, kStatusBadFdChkCode),
    length(I::AccountNo, 16, kStatusBadAccountNo),
    length(I::PCode, 4, kStatusBadPCode),
    sessionKey(),
    accountOfCard(),
};
constexpr Input kInquiryData[] = {I::PCode, I::FdChkCode, I::AccountNo};
constexpr Input kCheckData[] = {I::PCode, I::AccountNo, I::FdChkCode};

constexpr Transaction kInquiry{
    .name = "DoInquiryTAC",
    .refusesLongPin = false,
    .checks = kInquiryChecks,
    .tacData = kInquiryData,
    .lc = 0x1C,
    .paths = {Path::Confirm, Path::Tac, Path::NoBranch},
    .confirmWindow = ConfirmWindow::CheckCardEvent,
    .confirmTitle = kCheckCardTitle,
    .maxPasses = 3,
};

constexpr Transaction kInquiry2{
    .name = "DoInquiryTAC2",
    .refusesLongPin = false,
    .checks = kInquiryChecks,
    .tacData = kInquiryData,
    .lc = 0x1C,
    .paths = {Path::VerifyThenTac, Path::Tac, Path::NoBranch},
};

constexpr Transaction kCheck{
    .name = "DoCheckTAC",
    .refusesLongPin = false,
    .checks = kInquiryChecks,
    .tacData = kCheckData,
    .lc = 0x1C,
    .paths = {Path::Tac, Path::PinPad, Path::PinPad},
    .shortWindows = {{
        {PadWindow::TwoReaderShow_Doinquiry2, kInquiryTitle, nullptr, true},
        {PadWindow::TwoReaderShow1, kInquiryTitle, kInquiryInstruction},
    }},
    .marksNoPinVerified = true,
};

// --- Transfers ------------------------------------------------------------

constexpr Check kTransferChecks[] = {
    length(I::FdId, 8, kStatusBadFdId),
    length(I::FdChkCode, 8, kStatusBadFdChkCode),
    length(I::PCode, 4, kStatusBadPCode),
    amount(),
    length(I::ServerDateTime, 14, kStatusBadServerDateTime),
    length(I::InAccountNo, 16, kStatusBadInAccountNo),
    length(I::AccountNo, 16, kStatusBadAccountNo),
    accountOfCard(),
    length(I::InBankNo, 8, kStatusBadInBankNo),
    sessionKey(),
};
constexpr Input kTransferData[] = {I::PCode, I::Amount, I::FdId, I::FdChkCode, I::ServerDateTime, I::InAccountNo, I::AccountNo};
constexpr std::string_view kTransferShortCodes[] = {"2521", "2522", "2523", "2524"};

constexpr Details kTransferConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"轉入帳號", Shown::PayeeAccount},
    {"交易日期", Shown::Date},
    {"金    額", Shown::Amount},
}};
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

constexpr Transaction kTransfer{
    .name = "DoTransferTAC",
    .refusesLongPin = true,
    .checks = kTransferChecks,
    .tacData = kTransferData,
    .lc = 0x50,
    .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
    .confirmWindow = ConfirmWindow::transferdlg,
    .confirmTitle = kTransferTitle,
    .confirmDetails = &kTransferConfirmDetails,
    .shortCodes = kTransferShortCodes,
    .shortWindows = {{
        {PadWindow::TwoReaderShow_DoTransfer2, kTransferTitle, nullptr},
        {PadWindow::TwoReaderShow1, kTransferTitle, kInstructionB},
    }},
    .detailed = &kTransferDetailed,
};

// The transfer with the other short window of reader type 2.
constexpr Transaction kNBTransfer = [] {
  Transaction t = kTransfer;
  t.name = "DoNBTransferTAC";
  t.shortWindows[0].window = PadWindow::TwoReaderShow5;
  return t;
}();

// The transfer with the keyboard's confirmation window, the application
// brought to the front before it.
constexpr Transaction kTransferAccData = [] {
  Transaction t = kTransfer;
  t.name = "GenTransferAccData";
  t.confirmWindow = ConfirmWindow::transferaccdlg;
  return t;
}();

// --- Payments -------------------------------------------------------------

constexpr Check kTaxChecks[] = {
    length(I::FdId, 8, kStatusBadFdId),
    length(I::FdChkCode, 8, kStatusBadFdChkCode),
    length(I::FeeType, 5, kStatusBadFeeType),
    length(I::PCode, 4, kStatusBadPCode),
    amount(),
    length(I::ServerDateTime, 14, kStatusBadServerDateTime),
    length(I::InAccountNo, 16, kStatusBadInAccountNo),
    length(I::AccountNo, 16, kStatusBadAccountNo),
    accountOfCard(),
    sessionKey(),
};
// The payer's account before the second account, the reverse of the transfer.
constexpr Input kTaxData[] = {I::PCode, I::Amount, I::FdId, I::FdChkCode, I::ServerDateTime, I::FeeType, I::AccountNo, I::InAccountNo};
constexpr std::string_view kTaxShortCodes[] = {"2531", "2532"};

constexpr Details kTaxConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"繳款類別", Shown::FeeName},
    {"銷帳編號", Shown::InAccountNo},
    {"金    額", Shown::Amount},
}};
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

constexpr Transaction kTax{
    .name = "DoPayTaxTAC",
    .refusesLongPin = true,
    .checks = kTaxChecks,
    .tacData = kTaxData,
    .lc = 0x55,
    .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
    .confirmWindow = ConfirmWindow::transferdlg,
    .confirmTitle = kTransferTitle,
    .confirmDetails = &kTaxConfirmDetails,
    .shortCodes = kTaxShortCodes,
    .shortWindows = {{
        {PadWindow::TwoReaderShow_DoTransfer2, kTransferTitle, nullptr},
        {PadWindow::TwoReaderShow1, kTransferTitle, kInstructionB},
    }},
    .detailed = &kTaxDetailed,
};

constexpr Check kFeeChecks[] = {
    length(I::FdId, 8, kStatusBadFdId),
    length(I::FdChkCode, 8, kStatusBadFdChkCode),
    length(I::PCode, 4, kStatusBadPCode),
    amount(),
    length(I::ServerDateTime, 14, kStatusBadServerDateTime),
    length(I::AccountNo, 16, kStatusBadAccountNo),
    accountOfCard(),
    notEmpty(I::FeeName, kStatusBadFeeName),
    sessionKey(),
};
constexpr Input kFeeData[] = {I::PCode, I::Amount, I::FdId, I::FdChkCode, I::ServerDateTime, I::AccountNo};
constexpr std::string_view kFeeShortCodes[] = {"2561", "2562", "2563", "2564"};

constexpr Details kFeeConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"繳款類別", Shown::FeeName},
    {"銷帳編號", Shown::InAccountNo},
    {"金    額", Shown::Amount},
}};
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

constexpr Transaction kFee{
    .name = "DoPayFeeTAC",
    .refusesLongPin = true,
    .checks = kFeeChecks,
    .tacData = kFeeData,
    .lc = 0x40,
    .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
    .confirmWindow = ConfirmWindow::transferdlg,
    .confirmTitle = kTransferTitle,
    .confirmDetails = &kFeeConfirmDetails,
    .shortCodes = kFeeShortCodes,
    .shortWindows = {{
        {PadWindow::TwoReaderShow_DoTransfer2, kTransferTitle, nullptr},
        {PadWindow::TwoReaderShow1, kTransferTitle, kInstructionB},
    }},
    .detailed = &kFeeDetailed,
};

constexpr Check kPurchaseChecks[] = {
    length(I::FdId, 8, kStatusBadFdId),
    length(I::FdChkCode, 8, kStatusBadFdChkCode),
    length(I::PCode, 4, kStatusBadPCode),
    amount(),
    length(I::ServerDateTime, 14, kStatusBadServerDateTime),
    length(I::MerchantId, 30, kStatusBadMerchantId),
    length(I::AccountNo, 16, kStatusBadAccountNo),
    accountOfCard(),
    sessionKey(),
};
constexpr Input kPurchaseData[] = {I::PCode, I::Amount, I::FdId, I::FdChkCode, I::ServerDateTime, I::MerchantId, I::AccountNo};
constexpr std::string_view kPurchaseShortCodes[] = {"2541"};

constexpr Details kPurchaseConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"交易類別", Shown::Purchase},
    {"交易日期", Shown::Date},
    {"金    額", Shown::Amount},
}};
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

constexpr Transaction kPurchase{
    .name = "DoPayMoneyTAC",
    .refusesLongPin = true,
    .checks = kPurchaseChecks,
    .tacData = kPurchaseData,
    .lc = 0x5E,
    .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
    .confirmWindow = ConfirmWindow::transferdlg,
    .confirmTitle = kTransferTitle,
    .confirmDetails = &kPurchaseConfirmDetails,
    .shortCodes = kPurchaseShortCodes,
    .shortWindows = {{
        {PadWindow::TwoReaderShow_DoTransfer2, kTransferTitle, nullptr},
        {PadWindow::TwoReaderShow1, kTransferTitle, kInstructionA},
    }},
    .detailed = &kPurchaseDetailed,
};

// --- Service application ----------------------------------------------------

// The account is not checked against the card's.
constexpr Check kCardSetChecks[] = {
    length(I::PCode, 4, kStatusBadPCode),
    amount(),
    length(I::AccountNo, 16, kStatusBadAccountNo),
    length(I::FdChkCode, 8, kStatusBadFdChkCode),
    length(I::ServerDateTime, 14, kStatusBadServerDateTime),
    length(I::TransactionType, 2, kStatusBadTransactionType),
    length(I::ApplyKind, 3, kStatusBadApplyKind),
    sessionKey(),
};
constexpr Input kCardSetData[] = {I::PCode, I::Amount, I::AccountNo, I::FdChkCode, I::ServerDateTime, I::TransactionType, I::ApplyKind};
// Reader types 2 and 3 have a window for this code only.
constexpr std::string_view kCardSetShortCodes[] = {"2566"};

constexpr Details kCardSetConfirmDetails = {{
    {"轉出帳號", Shown::PayerAccount},
    {"交易類別", Shown::TransactionType},
    {"交易日期", Shown::Date},
    {"申辦業務", Shown::ApplyKind},
}};

constexpr Transaction kCardSet{
    .name = "DoATMCardSetTAC",
    .refusesLongPin = true,
    .checks = kCardSetChecks,
    .tacData = kCardSetData,
    .lc = 0x3D,
    .paths = {Path::Confirm, Path::PinPad, Path::PinPad},
    .confirmWindow = ConfirmWindow::transferdlg,
    .confirmTitle = kTransferTitle,
    .confirmDetails = &kCardSetConfirmDetails,
    .shortCodes = kCardSetShortCodes,
    .shortWindows = {{
        {PadWindow::TwoReaderShow5, kTransferTitle, nullptr},
        {PadWindow::TwoReaderShow1, kTransferTitle, kInstructionB},
    }},
};

static_assert(checkedDataLength(kInquiry) == kInquiry.lc);
static_assert(checkedDataLength(kInquiry2) == kInquiry2.lc);
static_assert(checkedDataLength(kCheck) == kCheck.lc);
static_assert(checkedDataLength(kTransfer) == kTransfer.lc);
static_assert(checkedDataLength(kTax) == kTax.lc);
static_assert(checkedDataLength(kFee) == kFee.lc);
static_assert(checkedDataLength(kPurchase) == kPurchase.lc);
static_assert(checkedDataLength(kCardSet) == kCardSet.lc);

constexpr const Transaction* kRows[] = {&kInquiry, &kInquiry2,        &kCheck, &kTransfer, &kNBTransfer,
                                        &kTransferAccData, &kTax, &kFee, &kPurchase, &kCardSet};

}  // namespace

std::span<const Transaction* const> card_TransactionRows() { return kRows; }

}  // namespace txn

CardOutcome card_DoInquiryTAC(const char* pin) { return txn::card_RunTransaction(txn::kInquiry, pin); }
CardOutcome card_DoInquiryTAC2(const char* pin) { return txn::card_RunTransaction(txn::kInquiry2, pin); }
CardOutcome card_DoCheckTAC(const char* pin) { return txn::card_RunTransaction(txn::kCheck, pin); }
CardOutcome card_DoTransferTAC(const char* pin) { return txn::card_RunTransaction(txn::kTransfer, pin); }
CardOutcome card_DoNBTransferTAC(const char* pin) { return txn::card_RunTransaction(txn::kNBTransfer, pin); }
CardOutcome card_GenTransferAccData(const char* pin) { return txn::card_RunTransaction(txn::kTransferAccData, pin); }
CardOutcome card_DoPayTaxTAC(const char* pin) { return txn::card_RunTransaction(txn::kTax, pin); }
CardOutcome card_DoPayFeeTAC(const char* pin) { return txn::card_RunTransaction(txn::kFee, pin); }
CardOutcome card_DoPayMoneyTAC(const char* pin) { return txn::card_RunTransaction(txn::kPurchase, pin); }
CardOutcome card_DoATMCardSetTAC(const char* pin) { return txn::card_RunTransaction(txn::kCardSet, pin); }
