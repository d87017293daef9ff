// A method's status as webatm prints it.
#pragma once

#include <string>

namespace webatm {
// The page's code as MainFun answers it (0, 5042, ...), except a PC/SC code,
// which MainFun answers as a negative int32: that one as 0x8010xxxx, the form
// PC/SC documents it in. Any other answer as it stands.
std::string statusText(const std::string& answer);
}  // namespace webatm
