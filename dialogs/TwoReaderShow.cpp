/*
 * Supplies the text rows of a PIN-pad window that has no buttons of its own; the class adds only
 * this table and the window's shape to its base.
 */
#include "TwoReaderShow.h"

namespace {

using namespace dlg;
using tk::Color;
constexpr auto L = Kind::Label;
constexpr auto CoD = Source::CallerOrDefault;
constexpr auto F = Source::Fixed;

// A default appears only when the caller gave no text: an empty string given for slot 5 blanks
// that word. Slots 10 to 12 have no row.
constexpr ControlSpec kLayout[] = {
    // kind, frame, text source, slot, text, colour
    {L, {20, 80, 150, 20}, CoD, 1, "請在"},
    {L, {60, 80, 150, 20}, CoD, 2, "二代晶片卡讀卡機", Color::Blue},
    {L, {170, 80, 150, 20}, CoD, 3, "操作："},
    {L, {30, 60, 300, 20}, CoD, 4, "依螢幕指示輸入晶片卡密碼並確認內容後按下"},
    {L, {280, 60, 300, 20}, CoD, 5, "確認", Color::Red},
    {L, {320, 60, 300, 20}, F, 0, "鍵。"},
    {L, {30, 40, 200, 20}, CoD, 6, "若要取消交易，請按"},
    {L, {150, 40, 200, 20}, CoD, 7, "取消", Color::Red},
    {L, {190, 40, 150, 20}, CoD, 8, "鍵。"},
    {L, {20, 20, 400, 20}, CoD, 9, kPinPadDefaultDeadline, Color::Red},
};

}  // namespace

std::span<const ControlSpec> TwoReaderShow::layout() const { return kLayout; }
