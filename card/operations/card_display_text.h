// The texts the transaction dialogs show for the page's inputs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A sealed text as a window shows it: printable ASCII as it is, every other
// byte (and '\\') as \xNN, so that no control or direction character shows
// the customer something else than the card seals.
std::string card_SealedText(std::string_view text);
// A free text of the page's as a window shows it (the application's labels
// and values): its UTF-8 characters as they are, so that names and other
// Chinese texts read as typed, but each control, invisible or direction
// character, each byte of no UTF-8 character, and '\\' as \xNN per byte, so
// that nothing hides or reorders what is sealed.
std::string card_VisibleText(std::string_view text);
// The columns that text (as card_VisibleText gives it) takes on screen: two
// for an East Asian wide character, one for any other.
std::size_t card_TextColumns(std::string_view shown);
// The first three characters of the bank number, "/", the whole account.
std::string card_AccountDisplay(std::string_view bankNo, std::string_view accountNo);
// "2024/01/31 23:59:59" from "20240131235959"; another length is shown as it is.
// Both parts through card_SealedText.
std::string card_DateDisplay(std::string_view serverDateTime);
// The whole units of the signed 14-digit Amount, without the zeros in front
// (one "0" for none) and with "," before every group of three digits:
// "00000123456700" gives "1,234,567". Another form is shown as it is.
std::string card_AmountDisplay(std::string_view signedAmount);
