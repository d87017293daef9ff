// Every dialog class drawn by the renderer once, with representative texts:
// its X window's title and content size, and a picture of it kept in the
// build tree. The card sits behind the PC/SC double.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "card_access.h"
#include "card_context.h"
#include "dialogs.h"
#include "pcsc_double.h"
#include "screen.h"
#include "virtual_card.h"
#include "page_status.h"

using test_support::page;

namespace {

vcard::CardProfile defaultProfile() {
  std::string error;
  auto profile = vcard::loadProfile(std::string(VCARD_PROFILE_DIR) + "/default.conf", &error);
  return profile.value_or(vcard::CardProfile{});
}

template <class D>
void details(D& d) {
  d.setfield1Msg("轉出帳號");
  d.setfield2Msg("0050123456789012");
  d.setfield3Msg("轉入帳號");
  d.setfield4Msg("0040111122223333");
  d.setfield5Msg("交易日期");
  d.setfield6Msg("2024/05/01 10:15");
  d.setfield7Msg("金    額");
  d.setfield8Msg("NT$ 1,000");
}

template <class D>
void watched(D& d) {
  d.setReadName(pcsc_double::kReader0);
  d.setReaderContext(cardContext.hContext1);
}

struct OnScreenCase {
  const char* name;
  std::string title;
  double width, height;
  std::function<std::unique_ptr<dlg::ModalDialog>()> make;
  std::optional<tk::Rect> end;  // the button that ends it; none: it ends by itself
};

const OnScreenCase kCases[] = {
    {"transferdlg", "轉出資料確認", 300, 250,
     [] {
       auto d = std::make_unique<transferdlg>();
       d->settitleMsg("轉出資料確認");
       details(*d);
       watched(*d);
       return d;
     },
     tk::Rect{160, 95, 50, 30}},
    {"CheckCardEvent", "交易確認 Transaction confirmation", 430, 250,
     [] {
       auto d = std::make_unique<CheckCardEvent>();
       d->settitleMsg("交易確認 Transaction confirmation");
       watched(*d);
       return d;
     },
     tk::Rect{210, 120, 100, 30}},
    {"transferaccdlg", "轉帳帳號資料確認", 300, 250,
     [] {
       auto d = std::make_unique<transferaccdlg>();
       d->settitleMsg("轉帳帳號資料確認");
       details(*d);
       watched(*d);
       return d;
     },
     tk::Rect{160, 75, 50, 30}},
    {"DoApplyTACDlg", "請確認", 300, 250,
     [] {
       auto d = std::make_unique<DoApplyTACDlg>();
       d->settitleMsg("請確認");
       d->setfield1Msg("申請項目");
       d->setfield2Msg("網路銀行");
       d->setfield3Msg("身分證字號");
       d->setfield4Msg("A123456789");
       d->setfield5Msg("電話");
       d->setfield6Msg("02-2345-6789");
       return d;
     },
     tk::Rect{160, 35, 50, 30}},
    {"TwoReaderShow", "變更密碼", 370, 110,
     [] {
       auto d = std::make_unique<TwoReaderShow>();
       d->settitleMsg("變更密碼");
       return d;
     },
     std::nullopt},
    {"TwoReaderShow1", "交易訊息", 370, 130, [] { return std::make_unique<TwoReaderShow1>(); }, std::nullopt},
    {"TwoReaderShowN", "轉帳交易確認", 370, 220,
     [] {
       auto d = std::make_unique<TwoReaderShowN>();
       d->settitleMsg("轉帳交易確認");
       details(*d);
       return d;
     },
     std::nullopt},
    {"TwoReaderShow5", "約定轉帳", 400, 130,
     [] {
       auto d = std::make_unique<TwoReaderShow5>();
       d->settitleMsg("約定轉帳");
       return d;
     },
     std::nullopt},
    {"TwoReaderShow_Doinquiry2", "查詢交易", 400, 130,
     [] {
       auto d = std::make_unique<TwoReaderShow_Doinquiry2>();
       d->settitleMsg("查詢交易");
       return d;
     },
     std::nullopt},
    {"TwoReaderShow_DoTransfer2", "轉帳交易", 400, 130,
     [] {
       auto d = std::make_unique<TwoReaderShow_DoTransfer2>();
       d->settitleMsg("轉帳交易");
       return d;
     },
     std::nullopt},
};

class EveryDialog : public OnScreen, public ::testing::WithParamInterface<OnScreenCase> {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    if (IsSkipped()) return;
    card_reset_context();
    pcsc_double::reset();
    card = std::make_unique<vcard::VirtualCard>(defaultProfile());
    pcsc_double::insertCard(pcsc_double::kReader0, card.get());
    int64_t status = page(card_ConnectDriver());
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    OnScreen::TearDown();
    pcsc_double::reset();
  }
  std::unique_ptr<vcard::VirtualCard> card;
};

TEST_P(EveryDialog, IsDrawnWithItsTitleAndSize) {
  const OnScreenCase& c = GetParam();
  auto dialog = c.make();
  if (auto* pinPad = dynamic_cast<dlg::PinPadDialog*>(dialog.get())) pinPad->set_ReaderType(1);
  std::optional<XWindowInfo> seen;
  bool pictured = false;
  asCustomer([&] {
    seen = findWindow(c.title, 10);
    if (!seen) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn
    pictured = windowPicture(*seen, std::string("dialog_") + c.name);
    if (c.end) clickFrame(*seen, c.height, *c.end);
  });
  const int32_t result = dialog->runModal();
  customer.join();
  ASSERT_TRUE(seen) << "no window titled " << c.title;
  EXPECT_TRUE(pictured);
  EXPECT_EQ(seen->width, c.width);
  EXPECT_EQ(seen->height, c.height);
  if (c.end) {
    EXPECT_EQ(result, dlg::kCancelled);
  }
  EXPECT_FALSE(findWindow(c.title, 0.2)) << "hidden after the modal loop";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EveryDialog, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The keypad's image keys clicked at their places.
TEST_F(OnScreen, KeypadTypesTheDigitsClicked) {
  DoInputDlg dialog;
  std::optional<XWindowInfo> seen;
  asCustomer([&] {
    seen = findWindow("輸入資料", 10);
    if (!seen) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int d : {4, 0, 9}) {
      clickFrame(*seen, 350, DoInputDlg::keyFrame(d));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    windowPicture(*seen, "dialog_DoInputDlg");
    clickFrame(*seen, 350, {85, 40, 60, 40});
  });
  EXPECT_EQ(dialog.runModal(), dlg::kConfirmed);
  customer.join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->width, 300);
  EXPECT_EQ(seen->height, 350);
  EXPECT_EQ(dialog.getInput(), "409");
}

}  // namespace
