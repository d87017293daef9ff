// What a value field draws: its text left to right, whatever it holds.
#pragma once

#include <string>

// text as it is when nothing in it can turn it around (the module lets no
// such character into a value); else its characters in a left-to-right
// override, without the direction controls it held, so that each is drawn
// in the order it is sealed.
std::string leftToRightText(const std::string& text);
