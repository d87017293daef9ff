// Texts that keep inside their frames. The layout tables put controls of one
// line in frames that overlap (a label's frame runs on under the next
// label), so a text may use its frame only up to the next control that
// shows something on its line, and never past the window's content area;
// a text wider than that is drawn in a smaller size of its font.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct FitBox {
  double x = 0, y = 0, width = 0, height = 0;  // frame in the content area
  bool shows = false;  // draws something another text must not run into
};

// The x at which the text of boxes[which] must end.
double textRightLimit(const std::vector<FitBox>& boxes, size_t which, double contentWidth);

inline constexpr double kSmallestFontSize = 6;

// The size at which a text fits room: base when it fits at base; else the
// largest smaller size, in quarter pixels, whose widthAt(size) fits, and
// kSmallestFontSize when none does.
double fittingFontSize(double base, double room, const std::function<double(double size)>& widthAt);
