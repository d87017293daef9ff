/*
 * Supplies the table from which ConfirmationDialog builds this window; the countdown, the card
 * watch and the button actions stay in that base class. Both Count rows land in one list there, so
 * the Chinese and the English seconds change together.
 */
#include "CheckCardEvent.h"

namespace {

using namespace dlg;
using tk::Color;

// The confirm button is created disabled: the base tick enables it at the second recorded change
// of the card's state. No row has a Caller source, so detail texts set by a caller are not shown.
constexpr ControlSpec kLayout[] = {
    // kind, frame, text source, slot, text, colour, font, role, enabled
    {Kind::Label, {20, 220, 400, 20}, Source::Fixed, 0, "請將您的晶片卡抽出後重新插入，才能按【確認】鍵繼續進行交易！"},
    {Kind::Label, {20, 200, 400, 20}, Source::Fixed, 0, "Please plug out and plug in your IC card,"},
    {Kind::Label, {20, 180, 400, 20}, Source::Fixed, 0, "and then press the OK  button to continue the transaction."},
    {Kind::Button, {90, 120, 100, 30}, Source::Fixed, 0, "確認 OK", Color::Default, Face::Plain, Role::Confirm, false},
    {Kind::Button, {210, 120, 100, 30}, Source::Fixed, 0, "取消 Cancel", Color::Default, Face::Plain, Role::Cancel},
    {Kind::Label, {20, 60, 60, 20}, Source::Fixed, 0, "您有"},
    {Kind::Label, {60, 60, 20, 20}, Source::Count, 0, "", Color::Red, Face::Plain, Role::Count},
    {Kind::Label, {85, 60, 220, 20}, Source::Fixed, 0, "秒的時間，否則交易將取消。"},
    {Kind::Label, {20, 40, 400, 20}, Source::Fixed, 0, "You have to complete the transaction confirmation in"},
    {Kind::Label, {330, 40, 20, 20}, Source::Count, 0, "", Color::Red, Face::Plain, Role::Count},
    {Kind::Label, {355, 40, 220, 20}, Source::Fixed, 0, "seconds;"},
    {Kind::Label, {20, 20, 400, 20}, Source::Fixed, 0, "otherwise the transaction will be canceled."},
};

}  // namespace

std::span<const ControlSpec> CheckCardEvent::layout() const { return kLayout; }
