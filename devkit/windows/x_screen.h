// The X display of $DISPLAY: the renderer's windows found by their WM_CLASS,
// clicks made with the XTEST extension, as a hand on the mouse makes them.
#pragma once

#include <memory>
#include <string>

#include "screen.h"

namespace devkit {

// The display, or none with the reason in why.
std::unique_ptr<Screen> openXScreen(std::string& why);

}  // namespace devkit
