// The customer's confirmation: the confirmation loop of reader type 1, the
// PIN-pad windows of reader types 2 and 3, and what each window's result
// means for the transaction.
#include "card_confirm.h"

#include <memory>
#include <string>

#include "card_access.h"
#include "card_context.h"
#include "card_display_text.h"
#include "card_remembered_pin.h"
#include "card_sleep.h"
#include "dialogs.h"
#include "secure_wipe.h"

namespace txn {

namespace {

// What a window's result means for the transaction.
enum class Then {
  GoOn,    // confirmed: on to the PIN, once the card is connected again
  End,     // the transaction ends with the status
  Again,   // the confirmation window is shown again (while passes remain)
  Status,  // a PIN-pad window's result: the status of its exchange, as it is
};

struct ResultRow {
  bool pinPad;
  int32_t result;
  int64_t status;
  Then then;
};

// The one table of window results. A PIN-pad window returns the status of
// its last exchange (0 once the card has answered the TAC command), which
// the last row passes on.
constexpr ResultRow kResults[] = {
    {false, dlg::kConfirmed, kStatusSuccess, Then::GoOn},
    {false, dlg::kCancelled, kStatusUserCancel, Then::End},
    {false, dlg::kTimedOut, kStatusUserTimeout, Then::End},
    {false, dlg::kNoCard, kStatusNotConnected, Then::Again},
    {true, 0, kStatusSuccess, Then::Status},
};

ResultRow meaningOf(bool pinPad, int32_t result) {
  for (const ResultRow& row : kResults) {
    if (row.pinPad != pinPad) continue;
    if (row.then == Then::Status) return {true, result, result, Then::Status};
    if (row.result == result) return row;
  }
  return {false, result, kStatusNotConnected, Then::Again};  // no path set a result
}

std::string shownText(Shown value) {
  const CardContext& c = cardContext;
  switch (value) {
    case Shown::PayerAccount: return card_AccountDisplay(c.IssuerBankNo.view(), c.AccountNo_.view());
    case Shown::PayeeAccount: return card_AccountDisplay(c.InBankNo.view(), c.InAccountNo.view());
    case Shown::Date: return card_DateDisplay(c.ServerDateTime.view());
    case Shown::Amount: return card_AmountDisplay(c.Amount.view());
    case Shown::FeeName: return std::string(c.FeeName.view());
    case Shown::FeeType: return card_SealedText(c.FeeType.view());
    case Shown::InAccountNo: return card_SealedText(c.InAccountNo.view());
    case Shown::MerchantId: return card_SealedText(c.MerchantId.view());
    case Shown::Purchase: return "消費購物";
    case Shown::TransactionType: return card_SealedText(c.TransactionType.view());
    case Shown::ApplyKind: return card_SealedText(c.ApplyKind.view());
  }
  return {};
}

}  // namespace

std::span<const Input> shownInputs(Shown value) {
  using I = Input;
  static constexpr Input kAccount[] = {I::AccountNo};
  static constexpr Input kPayee[] = {I::InBankNo, I::InAccountNo};
  static constexpr Input kDate[] = {I::ServerDateTime};
  static constexpr Input kAmount[] = {I::Amount};
  static constexpr Input kFeeName[] = {I::FeeName};
  static constexpr Input kFeeType[] = {I::FeeType};
  static constexpr Input kInAccount[] = {I::InAccountNo};
  static constexpr Input kMerchant[] = {I::MerchantId};
  static constexpr Input kTransactionType[] = {I::TransactionType};
  static constexpr Input kApplyKind[] = {I::ApplyKind};
  switch (value) {
    case Shown::PayerAccount: return kAccount;  // beside the card's own IssuerBankNo
    case Shown::PayeeAccount: return kPayee;
    case Shown::Date: return kDate;
    case Shown::Amount: return kAmount;
    case Shown::FeeName: return kFeeName;
    case Shown::FeeType: return kFeeType;
    case Shown::InAccountNo: return kInAccount;
    case Shown::MerchantId: return kMerchant;
    case Shown::Purchase: return {};
    case Shown::TransactionType: return kTransactionType;
    case Shown::ApplyKind: return kApplyKind;
  }
  return {};
}

namespace {

// Labels into fields 1, 3, 5, 7 and values into 2, 4, 6, 8, of either kind of window.
template <typename Window>
void setLabels(Window& window, const Details& details) {
  for (std::size_t i = 0; i < details.size(); ++i) window.setFieldMsg(static_cast<int>(2 * i + 1), details[i].label);
}
template <typename Window>
void setValues(Window& window, const Details& details) {
  for (std::size_t i = 0; i < details.size(); ++i)
    window.setFieldMsg(static_cast<int>(2 * i + 2), shownText(details[i].value));
}

std::unique_ptr<dlg::ConfirmationDialog> makeConfirmWindow(ConfirmWindow kind) {
  switch (kind) {
    case ConfirmWindow::CheckCardEvent: return std::make_unique<CheckCardEvent>();
    case ConfirmWindow::transferdlg: return std::make_unique<transferdlg>();
    case ConfirmWindow::transferaccdlg:
      // Once, before the window exists; the loop does not repeat it.
      transferaccdlg::activateApplication();
      return std::make_unique<transferaccdlg>();
  }
  return nullptr;
}

std::unique_ptr<dlg::PinPadDialog> makeShortWindow(PadWindow kind) {
  switch (kind) {
    case PadWindow::TwoReaderShow1: return std::make_unique<TwoReaderShow1>();
    case PadWindow::TwoReaderShow5: return std::make_unique<TwoReaderShow5>();
    case PadWindow::TwoReaderShowN: return std::make_unique<TwoReaderShowN>();
    case PadWindow::TwoReaderShow_Doinquiry2: return std::make_unique<TwoReaderShow_Doinquiry2>();
    case PadWindow::TwoReaderShow_DoTransfer2: return std::make_unique<TwoReaderShow_DoTransfer2>();
  }
  return nullptr;
}

void setCommand(dlg::PinPadDialog& window, const TacCommand& command) {
  window.set_m_CLA("00");
  window.set_m_INS("E2");
  window.set_m_P1("10");
  window.set_m_LC(command.Lc.c_str());
  window.set_m_Data(command.Data.c_str());
  window.set_m_LE("00");
  window.set_m_P2("80");
}

// After the window: a new connection, so that the card put back is the one
// the PIN and the TAC go to.
void reconnect(int64_t* connection) {
  card_DisconnectCard(connection);
  card_sleep(1);
  // A new context every pass; the one before is released, not left behind
  // in the PC/SC service.
  card_DisconnectDriver(connection);
  card_ConnectDriver(connection);
  card_ConnectCard(connection);
  if (*connection != kStatusSuccess) {
    card_sleep(1);
    card_ConnectCard(connection);
  }
}

int64_t runConfirmationLoop(dlg::ConfirmationDialog& window, int maxPasses) {
  int passesWithoutCard = 0;
  for (int pass = 1;; ++pass) {
    int64_t connection = kStatusSuccess;
    card_DisconnectCard(&connection);  // no connection is held while the window is up
    window.setReaderContext(cardContext.hContext1);
    const ResultRow meaning = meaningOf(false, window.runModal());
    reconnect(&connection);
    if (meaning.then == Then::GoOn && connection == kStatusSuccess) return kStatusSuccess;
    if (meaning.then == Then::End) return meaning.status;
    // Without a card at opening no window was shown, so the customer cannot
    // leave: such passes are bounded.
    passesWithoutCard = meaning.result == dlg::kNoCard ? passesWithoutCard + 1 : 0;
    if (passesWithoutCard >= kMaxPassesWithoutCard) return kStatusNotConnected;
    if (maxPasses > 0 && pass >= maxPasses) return kStatusNotConnected;
  }
}

bool isShortCode(const Transaction& t) {
  for (std::string_view code : t.shortCodes)
    if (cardContext.PCode == code) return true;
  return false;
}

}  // namespace

int64_t card_ConfirmOnScreen(const Transaction& t) {
  std::unique_ptr<dlg::ConfirmationDialog> window = makeConfirmWindow(t.confirmWindow);
  window->settitleMsg(t.confirmTitle);
  if (t.confirmDetails) setLabels(*window, *t.confirmDetails);
  window->setCardNO(cardContext.CardNo.c_str());
  window->setReadName(cardContext.ReaderName.c_str());
  window->setReaderContext(cardContext.hContext1);
  if (t.confirmDetails) setValues(*window, *t.confirmDetails);
  return runConfirmationLoop(*window, t.maxPasses);
}

int64_t card_ConfirmOnPinPad(const Transaction& t, const char* pin, const TacCommand& command) {
  const int32_t readerType = cardContext.ReaderType;
  const std::size_t kind = readerType == 2 ? 0 : 1;
  std::unique_ptr<dlg::PinPadDialog> window;
  if (t.detailed && !isShortCode(t)) {
    const DetailedWindow& d = *t.detailed;
    const char* padPin = pin;
    if (d.pin == PinFrom::Remembered) {
      // Reader type 3 sends it to the card: only a PIN proved on this very
      // card, never another card's and never a guess.
      padPin = card_RememberedPin(cardContext.CardNo.view());
      if (!padPin && readerType == 3) return card_pcsc_stringify_error(kStatusPinNotVerified);
      if (!padPin) padPin = "";
    }
    auto detailed = std::make_unique<TwoReaderShowN>();
    detailed->settitleMsg(d.title);
    setLabels(*detailed, d.details);
    detailed->setTfieldMsg(4, d.tfield4[kind]);
    detailed->set_ReaderType(readerType);
    detailed->set_PIN(padPin);
    setCommand(*detailed, command);
    setValues(*detailed, d.details);
    window = std::move(detailed);
  } else if (!t.detailed && !t.shortCodes.empty() && !isShortCode(t)) {
    // No window for this code: nothing is sent, and no stale answer is cut as results.
    return card_pcsc_stringify_error(kStatusBadReaderType);
  } else {
    const ShortWindow& s = t.shortWindows[kind];
    window = makeShortWindow(s.window);
    if (s.titleFromDispTitle && cardContext.DispTitle.size() >= 3)
      window->settitleMsg(cardContext.DispTitle.view());
    else
      window->settitleMsg(s.title);
    if (s.field4) window->setFieldMsg(4, s.field4);
    window->set_ReaderType(readerType);
    window->set_PIN(pin);
    setCommand(*window, command);
  }
  const int32_t result = window->runModal();
  // The window may have sent a PIN block; only the card's answer is needed.
  secure_wipe(cardContext.SendBuffer, sizeof cardContext.SendBuffer);
  return card_pcsc_stringify_error(meaningOf(true, result).status);
}

}  // namespace txn
