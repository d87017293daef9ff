// What the application confirmation (DoApplyTAC) shows and seals: the values
// text split at runs of '&' fills the window's three value fields, and TAC is
// the session-key MAC of the whole values text. So that what is shown is what
// is sealed, values of more pieces, or of a piece longer than its field
// shows at the window's own size, are refused before the window opens.
#pragma once

#include <cstddef>

#include "card_context.h"

namespace apply {

inline constexpr int kShownPieces = 3;
// Columns of a piece as shown (card_VisibleText, card_TextColumns: a Chinese
// character takes two, an escaped byte the four of its \xNN): a value field
// is 180 pixels wide, and the window's 13-pixel font puts about 25 digits or
// 13 Chinese characters in it.
inline constexpr std::size_t kShownPieceColumns = 24;
// The longest values text whose MAC (twice its padded length) fits TAC.
inline constexpr std::size_t kLongestValues = decltype(CardContext::TAC)::capacity / 2 / 16 * 16;

}  // namespace apply
