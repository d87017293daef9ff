/*
 * Lays out the confirmation window and adds keyboard control to it. The key handler set in
 * controlsBuilt passes each key to keyDown, which keeps the chosen button in keyboardChoice_ and
 * ends the run through btn_ok or btn_nook.
 */
#include "transferaccdlg.h"

namespace {

using namespace dlg;
using tk::Color;

// Slots go in pairs, an odd one for the label and the next for its value: 1 labels 2 on the top
// line.
constexpr ControlSpec kLayout[] = {
    // kind, frame, text source, slot, text, colour, font, role, enabled
    {Kind::Label, {20, 220, 170, 20}, Source::Caller, 1},
    {Kind::Value, {120, 220, 170, 20}, Source::Caller, 2, "", Color::Default, Face::Courier12},
    {Kind::Label, {20, 195, 170, 20}, Source::Caller, 3},
    {Kind::Value, {120, 195, 170, 20}, Source::Caller, 4, "", Color::Default, Face::Courier12},
    {Kind::Label, {20, 170, 170, 20}, Source::Caller, 5},
    {Kind::Value, {120, 170, 170, 20}, Source::Caller, 6, "", Color::Default, Face::Courier12},
    {Kind::Label, {20, 145, 170, 20}, Source::Caller, 7},
    {Kind::Value, {120, 145, 170, 20}, Source::Caller, 8, "", Color::Default, Face::Courier12},
    {Kind::Button, {90, 75, 50, 30}, Source::Fixed, 0, "確認", Color::Default, Face::Plain, Role::Confirm, false},
    {Kind::Button, {160, 75, 50, 30}, Source::Fixed, 0, "取消", Color::Default, Face::Plain, Role::Cancel},
    {Kind::Label, {40, 40, 300, 20}, Source::Fixed, 0, "請將金融卡拔出，重新插入後再按確認按鈕!", Color::Red, Face::Courier12},
};

}  // namespace

std::span<const ControlSpec> transferaccdlg::layout() const { return kLayout; }

void transferaccdlg::prepare() {
  // The object may be run again, so the last run's choice must not carry over.
  keyboardChoice_ = kOnCancel;
  ConfirmationDialog::prepare();
}

void transferaccdlg::controlsBuilt(tk::Window& window) {
  window.makeFirstResponder(controls_.cancel);
  window.setKeyDownHandler([this](tk::Window&, const tk::KeyEvent& key) { keyDown(key); });
}

void transferaccdlg::keyDown(const tk::KeyEvent& key) {
  if (key.keyCode == tk::kKeyTab) {
    const bool toCancel = keyboardChoice_ == kOnConfirm;
    // keyDown is public and may be called with no window up.
    if (window()) window()->makeFirstResponder(toCancel ? controls_.cancel : controls_.confirm);
    keyboardChoice_ = toCancel ? kOnCancel : kOnConfirm;
  } else if (key.keyCode == tk::kKeyReturn) {
    // Return calls btn_ok directly, not through the button, so the enabled state has to be checked
    // here.
    if (keyboardChoice_ == kOnConfirm && controls_.confirm && controls_.confirm->isEnabled()) {
      btn_ok();
    } else if (keyboardChoice_ == kOnCancel) {
      btn_nook();
    }
  }
}
