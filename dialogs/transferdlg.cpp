/*
 * Describes the window as one constant table that layout() hands out as a span: the caller's texts
 * fill slots 1 to 8, label and value by turns, and the rest is fixed except the count.
 */
#include "transferdlg.h"

namespace {

using namespace dlg;
using tk::Color;

// The last three rows share y 15 and read as one sentence, the count at x 80 standing between the
// words at x 40 and x 105, so they have to be moved together. The closing false makes confirm
// start disabled.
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
    {Kind::Button, {90, 95, 50, 30}, Source::Fixed, 0, "確認", Color::Default, Face::Courier12, Role::Confirm, false},
    {Kind::Button, {160, 95, 50, 30}, Source::Fixed, 0, "取消", Color::Default, Face::Courier12, Role::Cancel},
    {Kind::Label, {40, 60, 300, 20}, Source::Fixed, 0, "請將金融卡拔出，重新插入後再按確認按鈕!", Color::Red, Face::Courier12},
    {Kind::Label, {40, 15, 60, 20}, Source::Fixed, 0, "您有", Color::Red, Face::Courier12},
    {Kind::Label, {80, 15, 20, 20}, Source::Count, 0, "", Color::Blue, Face::Courier12, Role::Count},
    {Kind::Label, {105, 15, 220, 20}, Source::Fixed, 0, "秒的時間，否則交易將取消。", Color::Red, Face::Courier12},
};

}  // namespace

std::span<const ControlSpec> transferdlg::layout() const { return kLayout; }
