/*
 * Gives the PIN-pad base class a table of labels in which every row can be replaced by the
 * caller's text.
 */
#include "TwoReaderShow1.h"

namespace {

using namespace dlg;
using tk::Color;
constexpr auto L = Kind::Label;
constexpr auto CoD = Source::CallerOrDefault;

// Rows stand in reading order, not slot order: slots 10 to 12 form the second line, between slots
// 3 and 4. Frames are fixed, so a longer text for slot 10 does not move slot 11 at x 55.
constexpr ControlSpec kLayout[] = {
    // kind, frame, text source, slot, text, colour
    {L, {20, 100, 150, 20}, CoD, 1, "請在"},
    {L, {60, 100, 150, 20}, CoD, 2, "二代晶片卡讀卡機", Color::Blue},
    {L, {170, 100, 150, 20}, CoD, 3, "操作："},
    {L, {30, 80, 20, 20}, CoD, 10, "按"},
    {L, {55, 80, 30, 20}, CoD, 11, "確認", Color::Red},
    {L, {90, 80, 150, 20}, CoD, 12, "鍵繼續進行交易 (多次)"},
    {L, {30, 60, 300, 20}, CoD, 4, "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按"},
    {L, {320, 60, 300, 20}, CoD, 5, "確認", Color::Red},
    {L, {30, 40, 20, 20}, CoD, 6, "或"},
    {L, {55, 40, 30, 20}, CoD, 7, "取消", Color::Red},
    {L, {95, 40, 150, 20}, CoD, 8, "鍵放棄交易"},
    {L, {20, 20, 400, 20}, CoD, 9, kPinPadDefaultDeadline, Color::Red},
};

}  // namespace

std::span<const ControlSpec> TwoReaderShow1::layout() const { return kLayout; }
