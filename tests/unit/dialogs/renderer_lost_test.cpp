// A dialog whose window can no longer be shown ends as a cancel: nothing is
// confirmed and no command goes to the card.
#include <memory>
#include <optional>

#include "CheckCardEvent.h"
#include "DoApplyTACDlg.h"
#include "DoInputDlg.h"
#include "TwoReaderShow1.h"
#include "TwoReaderShowN.h"
#include "card_status.h"
#include "dialog_fixture.h"
#include "transferaccdlg.h"
#include "transferdlg.h"

namespace {

// The headless recorder, with the renderer lost from a given time on.
class LosingBackend final : public tk::Backend {
 public:
  LosingBackend(tk::headless::HeadlessBackend& inner, double lostAt) : inner_(inner), lostAt_(lostAt) {}
  std::unique_ptr<tk::WindowPeer> makePeer(tk::Window& w) override { return inner_.makePeer(w); }
  void activateApplication() override { inner_.activateApplication(); }
  tk::ModalEvent waitForEvent(tk::Window& w, std::optional<double> deadline) override {
    // Checked first, so a loss time already reached is reported without asking the recorder at
    // all.
    if (inner_.clock().now() >= lostAt_) {
      tk::ModalEvent lost;
      lost.type = tk::ModalEvent::Type::RendererLost;
      return lost;
    }
    // Cuts the wait at the loss time: with the loss at 3.5 a deadline of 4, or none, becomes 3.5,
    // while one of 3 stays. The first call made once that time is reached reports the loss.
    if (!deadline || *deadline > lostAt_) deadline = lostAt_;
    return inner_.waitForEvent(w, deadline);
  }

 private:
  // Not owned: the fixture's recorder has to outlive this backend.
  tk::headless::HeadlessBackend& inner_;
  double lostAt_;
};

class RendererLost : public DialogTest {
 protected:
  // t is a time on the recorder's clock, not a delay. Each call wraps the recorder itself, so
  // repeated calls do not nest.
  void loseAt(double t) { tk::useBackend(std::make_shared<LosingBackend>(*ui, t)); }
  template <class D>
  int32_t runConfirmation(double lostAt) {
    loseAt(lostAt);
    D dialog;
    dialog.setReadName(pcsc_double::kReader0);
    dialog.setReaderContext(cardContext.hContext1);
    return dialog.runModal();
  }
};

TEST_F(RendererLost, ConfirmationDialogsCancel) {
  insert();
  // The clock runs on from one dialog to the next, hence now() + t. 0 loses the window before the
  // first wait, 3.5 in the middle of a run.
  for (double t : {0.0, 3.5}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(runConfirmation<transferdlg>(now() + t), dlg::kCancelled);
    EXPECT_EQ(runConfirmation<CheckCardEvent>(now() + t), dlg::kCancelled);
    EXPECT_EQ(runConfirmation<transferaccdlg>(now() + t), dlg::kCancelled);
    EXPECT_EQ(runConfirmation<DoApplyTACDlg>(now() + t), dlg::kCancelled);
  }
}

TEST_F(RendererLost, KeypadCancelsAndIsNotRead) {
  loseAt(0);
  DoInputDlg dialog;
  EXPECT_EQ(dialog.runModal(), dlg::kCancelled);
}

TEST_F(RendererLost, PinPadDialogsCancelBeforeSendingAnything) {
  connectCard();
  // Both times lie before the exchange at two seconds, so even type 3 with a PIN, which would send
  // VERIFY then, must send nothing.
  for (double t : {0.0, 1.5}) {
    SCOPED_TRACE(t);
    loseAt(now() + t);
    TwoReaderShow1 one;
    one.set_ReaderType(3);
    one.set_PIN("1234");
    one.set_m_Data("0102030405060708");
    EXPECT_TRUE(one.runModal().is(CardOutcome::program(kStatusUserCancel)));
    TwoReaderShowN n;
    n.set_ReaderType(2);
    EXPECT_TRUE(n.runModal().is(CardOutcome::program(kStatusUserCancel)));
  }
  EXPECT_TRUE(sentSince().empty());
}

}  // namespace
