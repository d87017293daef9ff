// transferdlg as a person meets it: the virtual card in a vpcd reader of the
// real pcscd, the renderer on the X display, the mouse through xdotool.
// Run under devkit/services/with-pcscd.sh.
#include <atomic>
#include <chrono>
#include <optional>

#include "card_access.h"
#include "card_context.h"
#include "screen.h"
#include "testsupport.h"
#include "transferdlg.h"
#include "page_status.h"
#include "card_presence.h"

using test_support::page;

namespace {

using vcard::testsupport::kReader0;
using Clock = std::chrono::steady_clock;

// Measured from the bottom left, as clickFrame expects. In content 250 high its centre lies at x =
// 90 + 25 = 115 and, from the top, y = 250 - 95 - 15 = 140.
const tk::Rect kConfirm{90, 95, 50, 30};

class ThroughPcscd : public OnScreen {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    if (IsSkipped()) return;
    if (!vcard::testsupport::readerListed(kReader0))
      GTEST_SKIP() << "no pcscd with the reader \"" << kReader0 << "\": run under devkit/services/with-pcscd.sh";
    card = std::make_unique<vcard::testsupport::TestCard>("default");
    ASSERT_TRUE(card->insert());
    cardContext.reset();
    int64_t status = page(card_ConnectDriver());
    ASSERT_EQ(status, 0) << cardContext.strError.c_str();
    cardContext.ReaderName.set(kReader0);
    dialog.settitleMsg("轉出資料確認");
    dialog.setFieldMsg(1, "轉出帳號");
    dialog.setFieldMsg(2, "0050123456789012");
    dialog.setFieldMsg(7, "金    額");
    dialog.setFieldMsg(8, "NT$ 1,000");
    dialog.setCardPresence(test_support::presenceIn(cardContext.ReaderName.c_str()));
  }
  void TearDown() override {
    OnScreen::TearDown();
    (void)card_DisconnectDriver();
    card.reset();
  }
  std::unique_ptr<vcard::testsupport::TestCard> card;
  transferdlg dialog;
};

TEST_F(ThroughPcscd, CardOutAndBackThenConfirmClickedGives1) {
  std::atomic<bool> cardMoved{false};
  std::optional<XWindowInfo> seen;
  int clicks = 0;
  asCustomer([&] {
    seen = findWindow("轉出資料確認", 10);
    if (!seen) return;
    clickFrame(*seen, 250, kConfirm);  // still disabled: nothing happens
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (!card->remove()) return;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (!card->insert()) return;
    cardMoved = true;
    // The next tick sees the card back and enables the button.
    for (clicks = 1; clicks <= 6; ++clicks) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      if (!findWindow("轉出資料確認", 0.05)) break;
      clickFrame(*seen, 250, kConfirm);
    }
  });
  const auto start = Clock::now();
  const dlg::Result result = dialog.runModal();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  customer.join();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(cardMoved);
  EXPECT_EQ(result, dlg::Result::Confirmed);
  EXPECT_LT(seconds, 15.0);
  EXPECT_GE(dialog.watch().lastIndex(), 2);
}

TEST_F(ThroughPcscd, CardLeftInEndsWith3AfterAbout29Seconds) {
  std::optional<Clock::time_point> appeared;
  asCustomer([&] {
    if (findWindow("轉出資料確認", 10)) appeared = Clock::now();
  });
  const dlg::Result result = dialog.runModal();
  const auto ended = Clock::now();
  customer.join();
  ASSERT_TRUE(appeared);
  EXPECT_EQ(result, dlg::Result::TimedOut);
  const double shown = std::chrono::duration<double>(ended - *appeared).count();
  EXPECT_NEAR(shown, 29.0, 0.5);
}

}  // namespace
