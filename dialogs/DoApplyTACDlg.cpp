#include "DoApplyTACDlg.h"

namespace {

using namespace dlg;
using tk::Color;

constexpr ControlSpec kLayout[] = {
    // kind, frame, text source, slot, text, colour, font, role, enabled
    {Kind::Label, {20, 200, 170, 20}, Source::Caller, 1},
    {Kind::Value, {120, 200, 170, 20}, Source::Caller, 2},
    {Kind::Label, {20, 175, 170, 20}, Source::Caller, 3},
    {Kind::Value, {120, 175, 170, 20}, Source::Caller, 4},
    {Kind::Label, {20, 150, 170, 20}, Source::Caller, 5},
    {Kind::Value, {120, 150, 170, 20}, Source::Caller, 6},
    {Kind::Label, {20, 105, 60, 20}, Source::Fixed, 0, "您需在"},
    {Kind::Label, {80, 105, 20, 20}, Source::Count, 0, "", Color::Red, Face::Plain, Role::Count},
    {Kind::Label, {105, 105, 220, 20}, Source::Fixed, 0, "秒的時間內完成交易確認，"},
    {Kind::Label, {20, 85, 200, 20}, Source::Fixed, 0, "否則交易將取消。"},
    {Kind::Button, {90, 35, 50, 30}, Source::Fixed, 0, "確認", Color::Default, Face::Plain, Role::Confirm},
    {Kind::Button, {160, 35, 50, 30}, Source::Fixed, 0, "取消", Color::Default, Face::Plain, Role::Cancel},
};

}  // namespace

std::span<const ControlSpec> DoApplyTACDlg::layout() const { return kLayout; }

void DoApplyTACDlg::tick() {
  // Ending only asks the loop to stop, so the label still shows the last count, 0.
  countDown();
  showCount();
}
