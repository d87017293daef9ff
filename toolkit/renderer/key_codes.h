// GDK key values to the virtual key codes the toolkit reports (the codes of
// AppKit's keyboard events: Tab 48, Return 36, ...).
#pragma once

#include <string>

#include <gdk/gdk.h>

int virtualKeyCode(guint keyval);  // -1 for keys without a code
std::string keyText(guint keyval);  // UTF-8 text the key types, may be empty
