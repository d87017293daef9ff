// transferaccdlg from the keyboard: Tab moves between confirm and cancel,
// Return presses the chosen button, and only an enabled confirm.
#include "dialog_fixture.h"
#include "transferaccdlg.h"
#include "card_presence.h"

namespace {

// The two buttons follow four pairs of label and value, controls 0 to 7.
constexpr int kConfirmIndex = 8;
constexpr int kCancelIndex = 9;

// The card is already in the reader when each test starts. That alone doesn't enable confirm; the
// tests below show that it takes a removal and a new insertion.
class Keys : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    insert();
    dialog.setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
  }
  transferaccdlg dialog;
};

// The first choice is cancel, so a Return pressed as the window opens can't confirm a transfer.
TEST_F(Keys, ReturnAtOnceCancels) {
  ui->keyDown(0, tk::kKeyReturn);
  EXPECT_EQ(dialog.runModal(), dlg::Result::Cancelled);
  EXPECT_DOUBLE_EQ(now(), 0.0);
}

// Tab at 1 moves to confirm, where Return at 2 does nothing because the card has not been taken
// out. Tab at 4 goes back, and Return at 5 cancels. The focus is sampled half a second after each
// Tab, between the key events, and the end time of 5 proves that the Return at 2 was ignored.
TEST_F(Keys, ReturnOnADisabledConfirmDoesNothingAndTabGoesBack) {
  std::vector<int> focus;
  ui->keyDown(1, tk::kKeyTab);
  ui->at(1.5, [&] { focus.push_back(window().focusIndex); });
  ui->keyDown(2, tk::kKeyReturn);
  ui->keyDown(3, tk::kKeyEscape);  // other keys are ignored
  ui->keyDown(4, tk::kKeyTab);
  ui->at(4.5, [&] { focus.push_back(window().focusIndex); });
  ui->keyDown(5, tk::kKeyReturn);
  EXPECT_EQ(dialog.runModal(), dlg::Result::Cancelled);
  EXPECT_DOUBLE_EQ(now(), 5.0);
  EXPECT_EQ(focus, (std::vector<int>{kConfirmIndex, kCancelIndex}));
}

// The same Tab and Return as above, but with the card out at 3 and back at 5, so confirm is
// enabled by the Return at 6. The choice made at 1 survives the card's absence.
TEST_F(Keys, TabThenCardOutAndInThenReturnConfirms) {
  ui->keyDown(1, tk::kKeyTab);
  removeAt(3);
  insertAt(5);
  ui->keyDown(6, tk::kKeyReturn);
  EXPECT_EQ(dialog.runModal(), dlg::Result::Confirmed);
  EXPECT_DOUBLE_EQ(now(), 6.0);
}

TEST_F(Keys, EveryRunStartsOnCancel) {
  ui->keyDown(1, tk::kKeyTab);
  ui->pressButton(2, "取消");
  EXPECT_EQ(dialog.runModal(), dlg::Result::Cancelled);
  // The choice outlives the run that made it, so the next run has to set it back to cancel itself;
  // the Return at 3 shows that it does.
  EXPECT_EQ(dialog.keyboardChoice(), transferaccdlg::kOnConfirm);
  ui->keyDown(3, tk::kKeyReturn);
  EXPECT_EQ(dialog.runModal(), dlg::Result::Cancelled);
  EXPECT_EQ(window().focusIndex, kCancelIndex);
}

TEST_F(Keys, ActivationBringsTheApplicationToTheFront) {
  transferaccdlg::activateApplication();
  EXPECT_EQ(ui->activations(), 1);
}

}  // namespace
