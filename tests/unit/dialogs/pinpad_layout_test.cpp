// Windows of the PIN-pad dialogs: sizes, lines, defaults, fixed lines.
#include <climits>
#include <functional>
#include <memory>

#include "TwoReaderShow.h"
#include "TwoReaderShow1.h"
#include "TwoReaderShow5.h"
#include "TwoReaderShowN.h"
#include "TwoReaderShow_DoTransfer2.h"
#include "TwoReaderShow_Doinquiry2.h"
#include "dialog_fixture.h"
#include "layout_check.h"

namespace {

using tk::Color;
// The deadline line shown when the caller gives none; the Doinquiry2 test is the one that replaces
// it.
const std::string kDeadline = "您需在60秒的時間內完成交易確認，否則交易將取消。";

// Runs a dialog with reader type 1 (no card exchange but TwoReaderShowN's
// command, which fails without a card) and returns its window.
const tk::headless::WindowRecord& shown(tk::headless::HeadlessBackend& ui, dlg::PinPadDialog& dialog) {
  (void)dialog.runModal();
  // The record is held by the backend, not by the dialog. The run's result is dropped because
  // these tests look only at the window.
  return ui.lastWindow();
}

// Field 4 is the seventh row here; the other rows are the dialog's own defaults. The text is
// followed by a red 確認 at a fixed x of 320, whatever the length of the caller's line.
TEST_F(DialogTest, TwoReaderShow1ShowsItsDefaultsAndTheCallersInstruction) {
  TwoReaderShow1 dialog;
  dialog.settitleMsg("轉帳交易");
  dialog.setFieldMsg(4, "請依讀卡機指示操作");
  const auto& w = shown(*ui, dialog);
  EXPECT_EQ(w.title, "轉帳交易");
  EXPECT_EQ(w.contentRect, (tk::Rect{100, 100, 370, 130}));
  // Rows are listed in the order of the window's controls, from the highest y down to the lowest,
  // so a reordered control counts as a change as much as a moved one.
  expectLayout(w, {
      {kLabel, {20, 100, 150, 20}, "請在"},
      {kLabel, {60, 100, 150, 20}, "二代晶片卡讀卡機", Color::Blue},
      {kLabel, {170, 100, 150, 20}, "操作："},
      {kLabel, {30, 80, 20, 20}, "按"},
      {kLabel, {55, 80, 30, 20}, "確認", Color::Red},
      {kLabel, {90, 80, 150, 20}, "鍵繼續進行交易 (多次)"},
      {kLabel, {30, 60, 300, 20}, "請依讀卡機指示操作"},
      {kLabel, {320, 60, 300, 20}, "確認", Color::Red},
      {kLabel, {30, 40, 20, 20}, "或"},
      {kLabel, {55, 40, 30, 20}, "取消", Color::Red},
      {kLabel, {95, 40, 150, 20}, "鍵放棄交易"},
      {kLabel, {20, 20, 400, 20}, kDeadline, Color::Red},
  });
}

// The title is not set, so the default one is expected. This window has four lines of text where
// TwoReaderShow1 has five, and is 20 lower for it: 110 against 130. Field 4 is the fourth row
// here.
TEST_F(DialogTest, TwoReaderShowDefaultsAndItsFixedLine) {
  TwoReaderShow dialog;
  dialog.setFieldMsg(4, std::string("請輸入新密碼"));
  const auto& w = shown(*ui, dialog);
  EXPECT_EQ(w.title, "交易訊息");
  EXPECT_EQ(w.contentRect, (tk::Rect{100, 100, 370, 110}));
  expectLayout(w, {
      {kLabel, {20, 80, 150, 20}, "請在"},
      {kLabel, {60, 80, 150, 20}, "二代晶片卡讀卡機", Color::Blue},
      {kLabel, {170, 80, 150, 20}, "操作："},
      {kLabel, {30, 60, 300, 20}, "請輸入新密碼"},
      {kLabel, {280, 60, 300, 20}, "確認", Color::Red},
      {kLabel, {320, 60, 300, 20}, "鍵。"},
      {kLabel, {30, 40, 200, 20}, "若要取消交易，請按"},
      {kLabel, {150, 40, 200, 20}, "取消", Color::Red},
      {kLabel, {190, 40, 150, 20}, "鍵。"},
      {kLabel, {20, 20, 400, 20}, kDeadline, Color::Red},
  });
}

// This dialog has two numberings: setFieldMsg fills the four detail pairs at the top, odd numbers
// being labels and even numbers values, while setTfieldMsg fills the instruction lines below.
// Tfield 4 is therefore control 11, after eight details and three instructions. Details left unset
// stay in the window as empty controls, so the lines below them don't move up.
TEST_F(DialogTest, TwoReaderShowNDetailsAreValueFields) {
  TwoReaderShowN dialog;
  dialog.setFieldMsg(1, "轉出帳號");
  dialog.setFieldMsg(2, "0050123456789012");
  dialog.setTfieldMsg(4, "請在讀卡機上輸入密碼");
  const auto& w = shown(*ui, dialog);
  EXPECT_EQ(w.contentRect, (tk::Rect{100, 100, 370, 220}));
  expectLayout(w, {
      {kLabel, {20, 190, 150, 20}, "轉出帳號"},
      {kValue, {120, 190, 150, 20}, "0050123456789012", Color::Default, {}, false},
      {kLabel, {20, 165, 150, 20}, ""},
      {kValue, {120, 165, 150, 20}, "", Color::Default, {}, false},
      {kLabel, {20, 140, 150, 20}, ""},
      {kValue, {120, 140, 150, 20}, "", Color::Default, {}, false},
      {kLabel, {20, 115, 150, 20}, ""},
      {kValue, {120, 115, 150, 20}, "", Color::Default, {}, false},
      {kLabel, {20, 80, 150, 20}, "請在"},
      {kLabel, {60, 80, 150, 20}, "二代晶片卡讀卡機", Color::Blue},
      {kLabel, {170, 80, 150, 20}, "操作："},
      {kLabel, {30, 60, 300, 20}, "請在讀卡機上輸入密碼"},
      {kLabel, {320, 60, 300, 20}, "確認", Color::Red},
      {kLabel, {30, 40, 20, 20}, "或"},
      {kLabel, {55, 40, 30, 20}, "取消", Color::Red},
      {kLabel, {95, 40, 150, 20}, "鍵放棄交易"},
      {kLabel, {20, 20, 400, 20}, kDeadline, Color::Red},
  });
}

// Both numbered rows from tables in a loop. A number out of range is ignored:
// a field number past 12 does not reach the tfields, nor a tfield number
// below 1 the fields.
TEST_F(DialogTest, TwoReaderShowNFieldsAndTfieldsByNumber) {
  TwoReaderShowN dialog;
  const std::string details[] = {"轉出帳號", "0050123456789012", "轉入帳號", "0040111122223333",
                                 "交易日期", "2024/05/01",       "金    額", "NT$ 1,000"};
  // Valid numbers are written first and the rest afterwards, so a stray write of 越界 would
  // overwrite an expected text and show up in the loops below.
  for (int n = 1; n <= 8; ++n) dialog.setFieldMsg(n, details[n - 1]);
  for (int n = 1; n <= 9; ++n) dialog.setTfieldMsg(n, "指示" + std::to_string(n));
  // Numbers just outside the range, further out and at both ends of int are tried, the last to
  // catch arithmetic on the number that would wrap into the range.
  for (int n : {0, -1, 13, 21, 22, INT_MIN, INT_MAX}) dialog.setFieldMsg(n, "越界");
  for (int n : {0, -4, -12, 10, INT_MIN, INT_MAX}) dialog.setTfieldMsg(n, "越界");
  const auto& w = shown(*ui, dialog);
  // Eight details and nine instruction lines make 17. The assertion stops the test before the
  // loops index a shorter list.
  ASSERT_EQ(w.controls.size(), 17u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w.controls[i].text, details[i]) << "field " << i + 1;
  // Tfield n is control 8 + (n - 1), so tfield 1 is control 8 and tfield 9 is control 16.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(w.controls[8 + i].text, "指示" + std::to_string(i + 1)) << "tfield " << i + 1;
}

// Setting field 4 is accepted but has no effect: 不顯示 is in none of the expected rows. The lines of
// this window are 20 apart like the others, but start at y 90 and end at 30 instead of 20.
TEST_F(DialogTest, TwoReaderShow5HasNoField4) {
  TwoReaderShow5 dialog;
  dialog.setFieldMsg(4, "不顯示");
  const auto& w = shown(*ui, dialog);
  EXPECT_EQ(w.contentRect, (tk::Rect{100, 100, 400, 130}));
  expectLayout(w, {
      {kLabel, {20, 90, 150, 20}, "請在"},
      {kLabel, {60, 90, 150, 20}, "二代晶片卡讀卡機", Color::Blue},
      {kLabel, {170, 90, 150, 20}, "操作："},
      {kLabel, {30, 70, 20, 20}, "按"},
      {kLabel, {55, 70, 30, 20}, "確認", Color::Red},
      {kLabel, {90, 70, 300, 20}, "鍵繼續進行交易（多次），並依螢幕指示按下"},
      {kLabel, {340, 70, 300, 20}, "確認", Color::Red},
      {kLabel, {370, 70, 300, 20}, "鍵"},
      {kLabel, {30, 50, 200, 20}, "若要取消交易，請按"},
      {kLabel, {150, 50, 100, 20}, "取消", Color::Red},
      {kLabel, {190, 50, 150, 20}, "鍵"},
      {kLabel, {20, 30, 400, 20}, kDeadline, Color::Red},
  });
}

// Only the title and the deadline line take the caller's text.
std::vector<Row> fixedWindow(const std::string& line12, const std::string& line4, double x5, double xKey,
                             const std::string& deadline) {
  // The two windows built from this differ in where their sentence breaks. line12 and line4 are
  // its halves, and x5 and xKey place 確認 and 鍵 after the second half, so they follow its length:
  // 160 and 190 for the longer text, 110 and 140 for the shorter.
  return {
      {kLabel, {20, 100, 150, 20}, "請在"},
      {kLabel, {60, 100, 150, 20}, "二代晶片卡讀卡機", Color::Blue},
      {kLabel, {170, 100, 150, 20}, "操作："},
      {kLabel, {30, 80, 20, 20}, "按"},
      {kLabel, {55, 80, 30, 20}, "確認", Color::Red},
      {kLabel, {90, 80, 300, 20}, line12},
      {kLabel, {30, 60, 300, 20}, line4},
      {kLabel, {x5, 60, 300, 20}, "確認", Color::Red},
      {kLabel, {xKey, 60, 300, 20}, "鍵。"},
      {kLabel, {30, 40, 200, 20}, "若要取消交易，請按"},
      {kLabel, {150, 40, 100, 20}, "取消", Color::Red},
      {kLabel, {190, 40, 150, 20}, "鍵。"},
      {kLabel, {20, 20, 400, 20}, deadline, Color::Red},
  };
}

// A template, so that each dialog's own setFieldMsg is called on its concrete type.
template <class D>
void setEveryLine(D& dialog, const char* text) {
  // Number 9 is left out because it is the deadline line, the one numbered line that can take the
  // caller's text; the Doinquiry2 test sets it separately.
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}) dialog.setFieldMsg(n, text);
}

// Neither the title nor field 9 is set, so both keep their defaults, and none of the eleven
// numbers that were set may change a row.
TEST_F(DialogTest, TwoReaderShowDoTransfer2IgnoresCallerTexts) {
  TwoReaderShow_DoTransfer2 dialog;
  setEveryLine(dialog, "呼叫者文字");
  const auto& w = shown(*ui, dialog);
  EXPECT_EQ(w.title, "交易訊息");
  EXPECT_EQ(w.contentRect, (tk::Rect{100, 100, 400, 130}));
  expectLayout(w, fixedWindow("鍵繼續進行交易（多次），並依螢幕指示輸入晶片卡", "密碼並確認內容後按下", 160, 190,
                              kDeadline));
}

// The eleven fixed lines are written first, then field 9 and the title. Only those last two may
// appear in the window, which shows that the dialog tells the numbers apart instead of ignoring
// every call.
TEST_F(DialogTest, TwoReaderShowDoinquiry2TakesOnlyTheDeadlineLine) {
  TwoReaderShow_Doinquiry2 dialog;
  setEveryLine(dialog, "呼叫者文字");
  dialog.setFieldMsg(9, "請於60秒內完成。");
  dialog.settitleMsg("查詢交易");
  const auto& w = shown(*ui, dialog);
  EXPECT_EQ(w.title, "查詢交易");
  expectLayout(w, fixedWindow("鍵繼續進行交易，並依螢幕指示輸入晶片卡密碼並確", "認內容後按下", 110, 140,
                              "請於60秒內完成。"));
}

}  // namespace
