// The texts the transaction dialogs show for the page's inputs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The characters a window shows as they are (kShownRanges, card_display_text.cpp):
// printable ASCII, CJK ideographs, kana, bopomofo, Hangul syllables and the
// full-width ASCII forms, as far as the windows' font draws them. Each draws
// left to right in its East Asian width, so what a field shows of it does
// not depend on the customer's fonts or the characters beside it.
struct ShownRange {
  char32_t first, last;
  std::size_t columns;  // 1 narrow, 2 wide
  const char* name;     // for the page reference
};
extern const ShownRange kShownRanges[];
extern const std::size_t kShownRangeCount;

namespace text {

// Whether text is well-formed UTF-8 of shown characters only: what a value
// the card seals or the customer confirms must be.
bool shownCharacters(std::string_view text);
// A sealed value as a window shows it: the text as it is when it is of
// shown characters only (text::shownCharacters, as the checks before every
// window make it); otherwise each byte of a character outside them as \xNN.
std::string sealed(std::string_view text);
// A text shown but not sealed (a label, FeeName, the title) as a window shows
// it: shown characters as they are, but '\\' and each byte of any other
// character, or of no UTF-8 character, as \xNN, so that nothing hides or
// reorders what is beside it. Never refused.
std::string visible(std::string_view text);
// The columns text takes on screen: per shown character its width, per
// other byte one (an escaped text is ASCII).
std::size_t columns(std::string_view shown);
// The first three characters of the bank number, "/", the whole account.
std::string accountDisplay(std::string_view bankNo, std::string_view accountNo);
// "2024/01/31 23:59:59" from "20240131235959"; another length is shown as it is.
// Both parts through text::sealed.
std::string dateDisplay(std::string_view serverDateTime);
// The whole units of the signed 14-digit Amount, without the zeros in front
// (one "0" for none) and with "," before every group of three digits:
// "00000123456700" gives "1,234,567". Another form is shown as it is.
std::string amountDisplay(std::string_view signedAmount);

}  // namespace text
