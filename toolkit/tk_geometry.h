// Value types shared by windows and controls: rectangles, fonts, colours.
#pragma once

#include <string>

namespace tk {

// Bottom-left origin, y upward, in points (1 point = 1 pixel): a window's
// content rectangle is in screen coordinates, a control's frame in the
// coordinates of its window's content area.
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Window style; only the titled style exists: a title bar without close,
// minimise or resize controls.
enum class StyleMask : unsigned { Titled = 1 };

enum class Color { Default, Red, Blue };

// A named font, like fontWithName:size:. The empty name is the toolkit's
// default font (size 0: its default size).
struct Font {
  std::string name;
  double size = 0;
  bool isDefault() const { return name.empty(); }
  bool operator==(const Font&) const = default;
};

inline Font fontWithName(std::string name, double size) { return Font{std::move(name), size}; }
inline Font defaultFont() { return Font{}; }

// Decimal text of an int, the "%d" the dialogs show.
std::string decimalText(int value);

}  // namespace tk
