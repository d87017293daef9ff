/*
 * Finds where a text must stop and how far its font must shrink to stop there.
 */
#include "text_fit.h"

#include <algorithm>
#include <cmath>

double textRightLimit(const std::vector<FitBox>& boxes, size_t which, double contentWidth) {
  const FitBox& me = boxes[which];
  double limit = std::min(me.x + me.width, contentWidth);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const FitBox& other = boxes[i];
    if (i == which || !other.shows) continue;
    // Strict overlap: frames at y 0 to 20 and 20 to 40 only touch, so they are on different lines.
    const bool sameLine = std::max(me.y, other.y) < std::min(me.y + me.height, other.y + other.height);
    if (sameLine && other.x > me.x) limit = std::min(limit, other.x);
  }
  return limit;
}

double fittingFontSize(double base, double room, const std::function<double(double size)>& widthAt) {
  // With base 13, width 100 and room 80 the estimate 10.4 is floored to 10.25, and the loops then
  // correct it in quarter steps.
  const double width = widthAt(base);
  if (width <= room) return base;
  if (room <= 0 || base <= kSmallestFontSize) return std::min(base, kSmallestFontSize);
  // Widths grow about linearly with the size; hinting makes the rest.
  double size = std::floor(base * room / width * 4) / 4;
  size = std::clamp(size, kSmallestFontSize, base - 0.25);
  while (size > kSmallestFontSize && widthAt(size) > room) size -= 0.25;
  while (size + 0.25 < base && widthAt(size + 0.25) <= room) size += 0.25;
  return std::max(size, kSmallestFontSize);
}
