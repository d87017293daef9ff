#include "TwoReaderShow5.h"

namespace {

using namespace dlg;
using tk::Color;
constexpr auto L = Kind::Label;
constexpr auto CoD = Source::CallerOrDefault;
constexpr auto F = Source::Fixed;

// There is no line for field4: whatever the caller sets there is not shown.
constexpr ControlSpec kLayout[] = {
    // kind, frame, text source, slot, text, colour
    {L, {20, 90, 150, 20}, CoD, 1, "請在"},
    {L, {60, 90, 150, 20}, CoD, 2, "二代晶片卡讀卡機", Color::Blue},
    {L, {170, 90, 150, 20}, CoD, 3, "操作："},
    {L, {30, 70, 20, 20}, CoD, 10, "按"},
    {L, {55, 70, 30, 20}, CoD, 11, "確認", Color::Red},
    {L, {90, 70, 300, 20}, CoD, 12, "鍵繼續進行交易（多次），並依螢幕指示按下"},
    {L, {340, 70, 300, 20}, CoD, 5, "確認", Color::Red},
    {L, {370, 70, 300, 20}, F, 0, "鍵"},
    {L, {30, 50, 200, 20}, CoD, 6, "若要取消交易，請按"},
    {L, {150, 50, 100, 20}, CoD, 7, "取消", Color::Red},
    {L, {190, 50, 150, 20}, CoD, 8, "鍵"},
    {L, {20, 30, 400, 20}, CoD, 9, kPinPadDefaultDeadline, Color::Red},
};

}  // namespace

std::span<const ControlSpec> TwoReaderShow5::layout() const { return kLayout; }
