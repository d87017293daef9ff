// Splitting one input line into the words of a command vector.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace webatm {
// Words are separated by blanks; "double quotes" keep blanks in a word, and
// inside quotes \" and \\ stand for " and \. nullopt for an unclosed quote.
std::optional<std::vector<std::string>> commandWords(const std::string& line);
}  // namespace webatm
