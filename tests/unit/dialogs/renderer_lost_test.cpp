// A dialog whose window can no longer be shown ends as RendererLost: nothing
// is confirmed and a PIN-pad window's exchange does not run.
#include <memory>
#include <optional>

#include "CheckCardEvent.h"
#include "DoApplyTACDlg.h"
#include "DoInputDlg.h"
#include "TwoReaderShow1.h"
#include "TwoReaderShowN.h"
#include "dialog_fixture.h"
#include "transferaccdlg.h"
#include "transferdlg.h"
#include "card_presence.h"

namespace {

// The headless recorder, with the renderer lost from a given time on.
class LosingBackend final : public tk::Backend {
 public:
  // The recorder is held by reference and must outlive this backend. lostAt is an absolute time on
  // the recorder's clock.
  LosingBackend(tk::headless::HeadlessBackend& inner, double lostAt) : inner_(inner), lostAt_(lostAt) {}
  std::unique_ptr<tk::WindowPeer> makePeer(tk::Window& w) override { return inner_.makePeer(w); }
  void activateApplication() override { inner_.activateApplication(); }
  tk::ModalEvent waitForEvent(tk::Window& w, std::optional<double> deadline) override {
    // Once the time is reached, every further wait reports the loss without asking the recorder,
    // so events still scheduled there can't reach the dialog.
    if (inner_.clock().now() >= lostAt_) {
      tk::ModalEvent lost;
      lost.type = tk::ModalEvent::Type::RendererLost;
      return lost;
    }
    // The wait is cut short at the moment of loss; without this, a wait with a later deadline or
    // none would run past it. With the loss at 3.5, a deadline of 4 becomes 3.5 and one of 1
    // stays. The loss itself is then reported by the next call.
    if (!deadline || *deadline > lostAt_) deadline = lostAt_;
    return inner_.waitForEvent(w, deadline);
  }

 private:
  tk::headless::HeadlessBackend& inner_;
  double lostAt_;
};

class RendererLost : public DialogTest {
 protected:
  // Wraps the recorder itself, not the backend in use, so a second call replaces the earlier time
  // of loss. ui still points to the recorder and keeps its windows and clock.
  void loseAt(double t) { tk::useBackend(std::make_shared<LosingBackend>(*ui, t)); }
  template <class D>
  dlg::Result runConfirmation(double lostAt) {
    loseAt(lostAt);
    D dialog;
    dialog.setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
    return dialog.runModal();
  }
};

TEST_F(RendererLost, ConfirmationDialogsEndAsLost) {
  insert();
  // Zero loses the renderer at the first wait, 3.5 while the dialog is running. The time is added
  // to now() for each dialog because the one before has moved the clock: if that ended at 3.5, the
  // next loss is due at 7.
  for (double t : {0.0, 3.5}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(runConfirmation<transferdlg>(now() + t), dlg::Result::RendererLost);
    EXPECT_EQ(runConfirmation<CheckCardEvent>(now() + t), dlg::Result::RendererLost);
    EXPECT_EQ(runConfirmation<transferaccdlg>(now() + t), dlg::Result::RendererLost);
    EXPECT_EQ(runConfirmation<DoApplyTACDlg>(now() + t), dlg::Result::RendererLost);
  }
}

TEST_F(RendererLost, KeypadEndsAsLost) {
  loseAt(0);
  DoInputDlg dialog;
  EXPECT_EQ(dialog.runModal(), dlg::Result::RendererLost);
}

TEST_F(RendererLost, PinPadDialogsAreNeverShownWhenLostBeforeDrawn) {
  for (double t : {0.0, 1.5}) {
    SCOPED_TRACE(t);
    loseAt(now() + t);
    TwoReaderShow1 one;
    EXPECT_EQ(one.show(), dlg::Result::RendererLost);
    TwoReaderShowN n;
    EXPECT_EQ(n.show(), dlg::Result::RendererLost);
    // Looks at every window recorded so far, not just the last, so the first dialog's window is
    // checked as well as the second's.
    for (const auto& w : ui->windows()) EXPECT_FALSE(w.visible) << w.className;
  }
}

}  // namespace
