// What the application confirmation (DoApplyTAC) shows and seals: the values
// text split at every '&' fills the window's three value fields, and TAC is
// the session-key MAC of the whole values text. So that what is shown is what
// is sealed, values of more fields, an empty field, a character outside the
// shown ones (text::shownCharacters) or a field wider than its value field
// shows at the window's own size are refused before the window opens.
#pragma once

#include <cstddef>

#include "card_context.h"

namespace apply {

inline constexpr int kShownPieces = 3;
// Columns of a value (text::columns: an ASCII character takes one, any
// other shown character two): a value field is 180 pixels wide, and its
// 13-pixel column font puts 26 columns of 6.5 pixels in it, inside its bezel.
inline constexpr std::size_t kShownPieceColumns = 24;
// The longest values text whose MAC (twice its padded length) fits TAC.
inline constexpr std::size_t kLongestValues = decltype(CardContext::TAC)::capacity / 2 / 16 * 16;

}  // namespace apply
