/*
 * Formats an int for display, with a leading minus when it is negative.
 */
#include "tk_geometry.h"

namespace tk {

std::string decimalText(int value) { return std::to_string(value); }

}  // namespace tk
