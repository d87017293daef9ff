/*
 * Builds the keypad window and gathers what its keys send. The digit keys and the clear key share
 * one action, btn_1, which tells them apart by tag, changes typed_ and then copies it to the
 * field; typed_ is the real input and the field only shows it.
 */
#include "DoInputDlg.h"

#include "dialog_layout.h"

namespace {

constexpr const char* kImageType = "JPG";

}  // namespace

// Three keys to a row, y counted upwards: digit 7 is column 1, row 2, so x is 130 and y is 140.
// Digit 9 starts the last row at 75, 100, and the clear key sits beside it.
tk::Rect DoInputDlg::keyFrame(int digit) {
  const int column = digit % 3;
  const int row = digit / 3;
  return {75.0 + 55.0 * column, 220.0 - 40.0 * row, 45, 30};
}

std::string DoInputDlg::imageName(int digit) { return tk::decimalText(digit) + "_c"; }

void DoInputDlg::buildControls(tk::Window& window) {
  const tk::Font arial = dlg::fontOf(dlg::Face::Arial14);
  tk::TextField* instruction = window.addLabelField({60, 310, 195, 20}, "請以滑鼠按動態鍵盤輸入資料");
  instruction->setFont(arial);
  typedField_ = window.addValueField({75, 260, 155, 30}, typed_);
  typedField_->setFont(arial);
  typedField_->setLabelledBy(instruction);

  // A key shows only its image: a screen reader says its digit, or "清除".
  auto key = [&](tk::Rect frame, const std::string& image, int tag, std::string spoken) {
    tk::Button* button = window.addButton(frame);
    // A missing image leaves the key blank; it still works.
    button->setImage(tk::pathForResource(image, kImageType));
    button->setTag(tag);
    button->setAccessibleName(std::move(spoken));
    button->setAction([this](tk::Button& sender) { btn_1(sender); });
  };
  for (int digit = 0; digit <= 9; ++digit) key(keyFrame(digit), imageName(digit), digit, tk::decimalText(digit));
  key({135, 100, 95, 30}, "Btn_Clean_c", kClearTag, kClearName);

  window.addButton({85, 40, 60, 40}, "確定")->setAction([this](tk::Button&) { btn_ok(); });
  window.addButton({162, 40, 60, 40}, "取 消")->setAction([this](tk::Button&) { btn_nook(); });
}

void DoInputDlg::btn_1(tk::Button& sender) {
  if (sender.tag() == kClearTag) {
    typed_.clear();
  } else {
    typed_ += tk::decimalText(sender.tag());
  }
  // typedField_ is null once forgetControls has run; typed_ is kept all the same.
  if (typedField_) typedField_->setStringValue(typed_);  // shown as typed, not masked
}
