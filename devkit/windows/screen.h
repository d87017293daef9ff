// The display as the kit's customer sees it: the plug-in's window on it, and
// a click of the mouse. The real one is X (x_screen.h); tests hand in their own.
#pragma once

#include <optional>
#include <string>

namespace devkit {

struct ShownWindow {
  unsigned long id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;  // on the screen, top-left origin
};

class Screen {
 public:
  virtual ~Screen() = default;
  // The plug-in's window on the screen now, if any (its windows are modal: one at a time).
  virtual std::optional<ShownWindow> ourWindow() = 0;
  // A press and release of the first mouse button at x, y on the screen.
  virtual void click(int x, int y) = 0;
};

}  // namespace devkit
