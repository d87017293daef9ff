#include "TwoReaderShow_Doinquiry2.h"

namespace {

using namespace dlg;
using tk::Color;
constexpr auto L = Kind::Label;
constexpr auto CoD = Source::CallerOrDefault;
constexpr auto F = Source::Fixed;

// Every line but the deadline is fixed: texts the caller sets are not shown.
constexpr ControlSpec kLayout[] = {
    // kind, frame, text source, slot, text, colour
    {L, {20, 100, 150, 20}, F, 1, "請在"},
    {L, {60, 100, 150, 20}, F, 2, "二代晶片卡讀卡機", Color::Blue},
    {L, {170, 100, 150, 20}, F, 3, "操作："},
    {L, {30, 80, 20, 20}, F, 10, "按"},
    {L, {55, 80, 30, 20}, F, 11, "確認", Color::Red},
    {L, {90, 80, 300, 20}, F, 12, "鍵繼續進行交易，並依螢幕指示輸入晶片卡密碼並確"},
    {L, {30, 60, 300, 20}, F, 4, "認內容後按下"},
    {L, {110, 60, 300, 20}, F, 5, "確認", Color::Red},
    {L, {140, 60, 300, 20}, F, 0, "鍵。"},
    {L, {30, 40, 200, 20}, F, 6, "若要取消交易，請按"},
    {L, {150, 40, 100, 20}, F, 7, "取消", Color::Red},
    {L, {190, 40, 150, 20}, F, 8, "鍵。"},
    {L, {20, 20, 400, 20}, CoD, 9, kPinPadDefaultDeadline, Color::Red},
};

}  // namespace

std::span<const ControlSpec> TwoReaderShow_Doinquiry2::layout() const { return kLayout; }
