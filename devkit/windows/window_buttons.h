// Where the buttons of the plug-in's own windows are, read from the dialogs'
// layout tables: what a customer's hand aims at on the screen.
#pragma once

#include <vector>

#include "dialog_layout.h"

namespace devkit {

struct Frame {
  int x = 0, y = 0, width = 0, height = 0;  // in the window's content, top-left origin, y down
  int middleX() const { return x + width / 2; }
  int middleY() const { return y + height / 2; }
  bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  bool operator==(const Frame&) const = default;
};

// Role's button in every window class of this size (windows of one size may
// differ in where their buttons are), each frame once; none when no window
// of this size has such a button.
std::vector<Frame> buttonFrames(int width, int height, dlg::Role role);

// The sizes of the windows that have buttons, each once.
std::vector<Frame> windowSizes();

}  // namespace devkit
