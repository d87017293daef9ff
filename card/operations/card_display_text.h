// The texts the transaction dialogs show for the page's inputs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The first three characters of the bank number, "/", the whole account.
std::string card_AccountDisplay(std::string_view bankNo, std::string_view accountNo);
// "2024/01/31 23:59:59" from "20240131235959"; another length is shown as it is.
std::string card_DateDisplay(std::string_view serverDateTime);
// The amount in decimal with "," before every group of three digits: "1,234,567".
std::string card_AmountDisplay(int32_t amount);
