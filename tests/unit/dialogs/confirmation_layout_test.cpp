// Windows of the confirmation dialogs as built: size, title, and every
// control's frame, text, colour, font and state.
#include <climits>

#include "CheckCardEvent.h"
#include "DoApplyTACDlg.h"
#include "dialog_fixture.h"
#include "layout_check.h"
#include "transferaccdlg.h"
#include "transferdlg.h"
#include "card_presence.h"

namespace {

using tk::Color;

template <class D>
void fillDetails(D& dialog) {
  dialog.settitleMsg("轉出資料確認");
  const char* texts[] = {"轉出帳號", "0050123456789012", "轉入帳號", "0040111122223333",
                         "交易日期", "2024/05/01",       "金    額", "NT$ 1,000"};
  dialog.setFieldMsg(1, texts[0]);
  dialog.setFieldMsg(2, texts[1]);
  dialog.setFieldMsg(3, std::string(texts[2]));
  dialog.setFieldMsg(4, texts[3]);
  dialog.setFieldMsg(5, texts[4]);
  dialog.setFieldMsg(6, texts[5]);
  dialog.setFieldMsg(7, texts[6]);
  dialog.setFieldMsg(8, texts[7]);
  dialog.setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
}

// Label and value rows alternate in field order, so field n is row n - 1, and each pair sits 25
// below the one before in y: 220, 195, 170, 145. The tests below count on this order when they
// index controls.
const std::vector<Row> kDetails = {
    {kLabel, {20, 220, 170, 20}, "轉出帳號"}, {kValue, {120, 220, 170, 20}, "0050123456789012", Color::Default, kCourier, false},
    {kLabel, {20, 195, 170, 20}, "轉入帳號"}, {kValue, {120, 195, 170, 20}, "0040111122223333", Color::Default, kCourier, false},
    {kLabel, {20, 170, 170, 20}, "交易日期"}, {kValue, {120, 170, 170, 20}, "2024/05/01", Color::Default, kCourier, false},
    {kLabel, {20, 145, 170, 20}, "金    額"}, {kValue, {120, 145, 170, 20}, "NT$ 1,000", Color::Default, kCourier, false},
};

// Takes rows by value, so the shared kDetails stays as it is while the dialog's own rows are put
// after it.
std::vector<Row> with(std::vector<Row> rows, const std::vector<Row>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

TEST_F(DialogTest, TransferdlgLayout) {
  insert();
  transferdlg dialog;
  fillDetails(dialog);
  // The press must be scripted before runModal, which does not return until the dialog ends. A
  // scripted action at time 0 comes before the tick at time 0, so the layout is recorded with the
  // count still at its opening 25.
  ui->pressButton(0, "取消");
  dialog.runModal();
  EXPECT_EQ(window().title, "轉出資料確認");
  EXPECT_EQ(window().contentRect, (tk::Rect{100, 100, 300, 250}));
  // After the eight details, confirm is control 8, cancel 9 and the count 12; the last is the
  // index kWatching uses in confirmation_watch_test.cpp. Confirm is expected disabled, as the card
  // has not been taken out and put back.
  expectLayout(window(), with(kDetails, {
      {kButton, {90, 95, 50, 30}, "確認", Color::Default, kCourier, false},
      {kButton, {160, 95, 50, 30}, "取消", Color::Default, kCourier},
      {kLabel, {40, 60, 300, 20}, "請將金融卡拔出，重新插入後再按確認按鈕!", Color::Red, kCourier},
      {kLabel, {40, 15, 60, 20}, "您有", Color::Red, kCourier},
      {kLabel, {80, 15, 20, 20}, "25", Color::Blue, kCourier},
      {kLabel, {105, 15, 220, 20}, "秒的時間，否則交易將取消。", Color::Red, kCourier},
  }));
}

// A transaction's table fills the details in a loop; numbers with no field
// are ignored, whatever they are.
TEST_F(DialogTest, NumberedDetailsFromATableAndNumbersOutOfRangeIgnored) {
  insert();
  transferdlg dialog;
  dialog.settitleMsg("轉出資料確認");
  dialog.setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
  for (int n = 1; n <= dlg::ConfirmationDialog::kFields; ++n) dialog.setFieldMsg(n, kDetails[n - 1].text);
  for (int n : {0, -1, 9, 12, 13, 21, 22, INT_MIN, INT_MAX}) dialog.setFieldMsg(n, "越界");
  ui->pressButton(0, "取消");
  EXPECT_EQ(dialog.runModal(), dlg::Result::Cancelled);
  const auto& controls = window().controls;
  ASSERT_GE(controls.size(), kDetails.size());
  for (size_t i = 0; i < kDetails.size(); ++i) EXPECT_EQ(controls[i].text, kDetails[i].text) << "control " << i;
}

TEST_F(DialogTest, TransferaccdlgLayoutStartsWithTheFocusOnCancel) {
  insert();
  transferaccdlg dialog;
  fillDetails(dialog);
  ui->pressButton(0, "取消");
  dialog.runModal();
  EXPECT_EQ(window().contentRect, (tk::Rect{100, 100, 300, 250}));
  // This dialog has no count label, which is why its countLabels list in the watch tests is empty.
  expectLayout(window(), with(kDetails, {
      {kButton, {90, 75, 50, 30}, "確認", Color::Default, {}, false},
      {kButton, {160, 75, 50, 30}, "取消"},
      {kLabel, {40, 40, 300, 20}, "請將金融卡拔出，重新插入後再按確認按鈕!", Color::Red, kCourier},
  }));
  // Controls 0 to 7 are the details and 8 is confirm, so 9 is cancel.
  EXPECT_EQ(window().focusIndex, 9);
}

TEST_F(DialogTest, CheckCardEventLayoutShowsNoDetails) {
  insert();
  CheckCardEvent dialog;
  fillDetails(dialog);  // details given are not shown
  dialog.settitleMsg("交易確認 Transaction confirmation");
  // Buttons are found by their full title, so the bilingual text must match exactly.
  ui->pressButton(0, "取消 Cancel");
  dialog.runModal();
  EXPECT_EQ(window().title, "交易確認 Transaction confirmation");
  EXPECT_EQ(window().contentRect, (tk::Rect{100, 100, 430, 250}));
  // The count appears twice, once per language, as controls 6 and 9; the watch tests read both, so
  // a control added before them shifts those indices.
  expectLayout(window(), {
      {kLabel, {20, 220, 400, 20}, "請將您的晶片卡抽出後重新插入，才能按【確認】鍵繼續進行交易！"},
      {kLabel, {20, 200, 400, 20}, "Please plug out and plug in your IC card,"},
      {kLabel, {20, 180, 400, 20}, "and then press the OK  button to continue the transaction."},
      {kButton, {90, 120, 100, 30}, "確認 OK", Color::Default, {}, false},
      {kButton, {210, 120, 100, 30}, "取消 Cancel"},
      {kLabel, {20, 60, 60, 20}, "您有"},
      {kLabel, {60, 60, 20, 20}, "25", Color::Red},
      {kLabel, {85, 60, 220, 20}, "秒的時間，否則交易將取消。"},
      {kLabel, {20, 40, 400, 20}, "You have to complete the transaction confirmation in"},
      {kLabel, {330, 40, 20, 20}, "25", Color::Red},
      {kLabel, {355, 40, 220, 20}, "seconds;"},
      {kLabel, {20, 20, 400, 20}, "otherwise the transaction will be canceled."},
  });
}

TEST_F(DialogTest, DoApplyTACDlgLayoutWithTextsMissing) {
  DoApplyTACDlg dialog;
  dialog.settitleMsg("請確認");
  dialog.setFieldMsg(1, "申請項目");
  dialog.setFieldMsg(2, "網路銀行");
  dialog.setFieldMsg(3, nullptr);  // not given: shown empty
  ui->pressButton(0, "取消");
  dialog.runModal();
  EXPECT_EQ(window().title, "請確認");
  EXPECT_EQ(window().contentRect, (tk::Rect{100, 100, 300, 250}));
  expectLayout(window(), {
      {kLabel, {20, 200, 170, 20}, "申請項目"}, {kValue, {120, 200, 170, 20}, "網路銀行", Color::Default, {}, false},
      {kLabel, {20, 175, 170, 20}, ""}, {kValue, {120, 175, 170, 20}, "", Color::Default, {}, false},
      {kLabel, {20, 150, 170, 20}, ""}, {kValue, {120, 150, 170, 20}, "", Color::Default, {}, false},
      {kLabel, {20, 105, 60, 20}, "您需在"},
      {kLabel, {80, 105, 20, 20}, "25", Color::Red},
      {kLabel, {105, 105, 220, 20}, "秒的時間內完成交易確認，"},
      {kLabel, {20, 85, 200, 20}, "否則交易將取消。"},
      {kButton, {90, 35, 50, 30}, "確認"},
      {kButton, {160, 35, 50, 30}, "取消"},
  });
}

TEST_F(DialogTest, NoTitleGivenShowsAnEmptyTitle) {
  insert();
  transferdlg dialog;
  dialog.setCardPresence(test_support::presenceIn(pcsc_double::kReader0));
  ui->pressButton(0, "取消");
  EXPECT_EQ(dialog.runModal(), dlg::Result::Cancelled);
  EXPECT_EQ(window().title, "");
  EXPECT_EQ(window().controls.at(1).text, "");
}

}  // namespace
