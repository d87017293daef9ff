// The customer's confirmation: the confirmation loop of reader type 1, the
// PIN-pad windows of reader types 2 and 3, and what each window's result
// means for the transaction.
#include "card_confirm.h"

#include <functional>
#include <memory>
#include <string>

#include "card_access.h"
#include "card_context.h"
#include "card_display_text.h"
#include "card_pinpad.h"
#include "card_remembered_pin.h"
#include "card_session.h"
#include "card_window_result.h"
#include "dialogs.h"

namespace txn {

namespace {

// Reads cardContext at the moment of the call, so the text is a snapshot: a later change to a
// field does not reach a window already filled.
std::string shownText(Shown value) {
  const CardContext& c = cardContext;
  switch (value) {
    case Shown::PayerAccount: return text::accountDisplay(c.IssuerBankNo.view(), c.TxnAccountNo.view());
    case Shown::PayeeAccount: return text::accountDisplay(c.InBankNo.view(), c.InAccountNo.view());
    case Shown::Date: return text::dateDisplay(c.ServerDateTime.view());
    case Shown::Amount: return text::amountDisplay(c.Amount.view());
    case Shown::FeeName: return text::visible(c.FeeName.view());  // shown, not sealed
    case Shown::FeeType: return text::sealed(c.FeeType.view());
    case Shown::InAccountNo: return text::sealed(c.InAccountNo.view());
    case Shown::MerchantId: return text::sealed(c.MerchantId.view());
    case Shown::Purchase: return "消費購物";
    case Shown::TransactionType: return text::sealed(c.TransactionType.view());
    case Shown::ApplyKind: return text::sealed(c.ApplyKind.view());
  }
  return {};
}

}  // namespace

// Names the inputs behind each text shownText makes. The two switches must be changed together: a
// value drawn from another field there needs that field listed here.
std::span<const Input> shownInputs(Shown value) {
  using I = Input;
  // Static because the returned span only points at these arrays; locals would be gone when the
  // caller reads them.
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
    // Fixed wording, taken from no input, so the span is empty.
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
  // Detail 0 takes fields 1 and 2, detail 3 takes 7 and 8; setValues fills the even half by the
  // same count.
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

// The watched reader's presence, through the PC/SC context of this pass.
dlg::CardPresence presenceInReader() {
  // Captures nothing: the context and reader name are read from cardContext at each call, so the
  // window follows whatever the last reconnect left there.
  return [](uint32_t& reading) {
    return pcsc::readerHasCard(cardContext.hContext1, cardContext.ReaderName.c_str(), &reading);
  };
}

// Shows the same window again until the customer goes on with a working connection, the answer
// ends the transaction, or one of the two limits is reached.
CardOutcome runConfirmationLoop(dlg::ConfirmationDialog& window, int maxPasses) {
  int passesWithoutCard = 0;
  for (int pass = 1;; ++pass) {
    (void)card_DisconnectCard();  // no connection is held while the window is up
    const WindowAnswer meaning = windows::answer(WindowPath::Confirm, window.runModal());
    // Runs after each window whatever the answer, so a connection is attempted again even when the
    // loop is about to end.
    const CardOutcome connection = session::reconnect();
    // Going on needs both the answer and the card. If the reconnect failed, control falls through
    // and the window comes up once more.
    if (meaning.then == WindowThen::GoOn && connection.ok()) return meaning.outcome;
    if (meaning.then == WindowThen::End) return meaning.outcome;
    // Counts consecutive passes only: a single pass that did show a window sets it back to zero.
    passesWithoutCard = meaning.noWindow ? passesWithoutCard + 1 : 0;
    if (passesWithoutCard >= kMaxPassesWithoutCard) return CardOutcome::program(kStatusNotConnected);
    // Zero or less means no limit here. Passes count from 1, so with maxPasses 3 the third
    // unsuccessful pass is the last.
    if (maxPasses > 0 && pass >= maxPasses) return CardOutcome::program(kStatusNotConnected);
  }
}

bool isShortCode(const Transaction& t) {
  for (std::string_view code : t.shortCodes)
    if (cardContext.PCode == code) return true;
  return false;
}

}  // namespace

// The values are set once, before the loop, and stay as they are through every repeated pass.
CardOutcome confirmOnScreen(const Transaction& t) {
  std::unique_ptr<dlg::ConfirmationDialog> window = makeConfirmWindow(t.confirmWindow);
  window->settitleMsg(t.confirmTitle);
  if (t.confirmDetails) setLabels(*window, *t.confirmDetails);
  window->setCardPresence(presenceInReader());
  if (t.confirmDetails) setValues(*window, *t.confirmDetails);
  return runConfirmationLoop(*window, t.maxPasses);
}

// Picks the window and the matching exchange together, then hands both to pad::runWindow. A
// refusal on the way returns before any window runs or the command is sent.
CardResponse confirmOnPinPad(const Transaction& t, const char* pin, const CardApdu& command) {
  const int32_t readerType = cardContext.ReaderType;
  // The reader type's place in the per-reader tables, used below for both tfield4 and
  // shortWindows.
  const std::size_t kind = padIndex(readerType);
  const bool shortCode = isShortCode(t);
  // No window for this code: nothing is sent, and no stale answer is cut as results.
  if (t.padChoice == PadChoice::OnlyShortCodes && !shortCode) return CardResponse(CardOutcome::program(kStatusBadReaderType));
  std::unique_ptr<dlg::PinPadDialog> window;
  std::function<CardResponse()> exchange;
  // A short code takes the short window even where a detailed one is configured; any other pad
  // choice that gets this far takes it too.
  if (t.padChoice == PadChoice::DetailedUnlessShort && !shortCode) {
    const DetailedWindow& d = *t.detailed;
    const char* padPin = pin;
    if (d.pin == PinFrom::Remembered) {
      // Reader type 3 sends it to the card: only a PIN proved on this very
      // card, never another card's and never a guess.
      padPin = pin::remembered(cardContext.CardNo.view());
      if (!padPin && readerType == 3) return CardResponse(CardOutcome::program(kStatusPinNotVerified));
      // Reached only when the reader type is not 3: the exchange then goes on with an empty PIN
      // text instead of being refused.
      if (!padPin) padPin = "";
    }
    // Held by its own type first because setTfieldMsg is called on it, then moved into the base
    // pointer that runWindow takes.
    auto detailed = std::make_unique<TwoReaderShowN>();
    detailed->settitleMsg(d.title);
    setLabels(*detailed, d.details);
    detailed->setTfieldMsg(4, d.tfield4[kind]);
    setValues(*detailed, d.details);
    window = std::move(detailed);
    // Only built here, not run. The command is captured by reference, which holds because
    // runWindow is called before this method returns and the command outlives that call.
    exchange = [readerType, padPin, &command] { return pad::verifyThenTac(readerType, padPin, command); };
  } else {
    // The row for this reader type decides window, title and fourth field; the exchange here is
    // pad::tac with the caller's PIN, without the verify step of the detailed path.
    const ShortWindow& s = t.shortWindows[kind];
    window = makeShortWindow(s.window);
    // The page's title counts only from three bytes up; a shorter or empty one gives way to the
    // row's own title.
    if (s.titleFromDispTitle && cardContext.DispTitle.size() >= 3)
      window->settitleMsg(text::visible(cardContext.DispTitle.view()));
    else
      window->settitleMsg(s.title);
    // A null field4 leaves the window's fourth field untouched.
    if (s.field4) window->setFieldMsg(4, s.field4);
    exchange = [readerType, pin, &command] { return pad::tac(readerType, pin, command); };
  }
  return pad::runWindow(*window, exchange);
}

}  // namespace txn
