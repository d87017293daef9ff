/*
 * Holds the table of controls for a PIN-pad window: four label and value pairs on top, taken from
 * the caller, then the instruction lines, each with a default text of its own.
 */
#include "TwoReaderShowN.h"

namespace {

using namespace dlg;
using tk::Color;
constexpr auto L = Kind::Label;
constexpr auto V = Kind::Value;
constexpr auto C = Source::Caller;
constexpr auto CoD = Source::CallerOrDefault;
// Instruction line n reads slot T + n, with n from 1 to 9, the range setTfieldMsg takes.
constexpr int T = kTfieldSlot;

constexpr ControlSpec kLayout[] = {
    // kind, frame, text source, slot, text, colour
    {L, {20, 190, 150, 20}, C, 1},
    {V, {120, 190, 150, 20}, C, 2},
    {L, {20, 165, 150, 20}, C, 3},
    {V, {120, 165, 150, 20}, C, 4},
    {L, {20, 140, 150, 20}, C, 5},
    {V, {120, 140, 150, 20}, C, 6},
    {L, {20, 115, 150, 20}, C, 7},
    {V, {120, 115, 150, 20}, C, 8},
    {L, {20, 80, 150, 20}, CoD, T + 1, "請在"},
    {L, {60, 80, 150, 20}, CoD, T + 2, "二代晶片卡讀卡機", Color::Blue},
    {L, {170, 80, 150, 20}, CoD, T + 3, "操作："},
    {L, {30, 60, 300, 20}, CoD, T + 4, "並依照字幕顯示需要按讀卡機上數字鍵輸入密碼並按"},
    {L, {320, 60, 300, 20}, CoD, T + 5, "確認", Color::Red},
    {L, {30, 40, 20, 20}, CoD, T + 6, "或"},
    {L, {55, 40, 30, 20}, CoD, T + 7, "取消", Color::Red},
    {L, {95, 40, 150, 20}, CoD, T + 8, "鍵放棄交易"},
    {L, {20, 20, 400, 20}, CoD, T + 9, kPinPadDefaultDeadline, Color::Red},
};

}  // namespace

// The table is static, so the span stays valid after the dialog is gone.
std::span<const ControlSpec> TwoReaderShowN::layout() const { return kLayout; }
