// The scheduled timers, as the modal loop sees them. Internal to the toolkit.
#pragma once

#include <functional>
#include <optional>

namespace tk::detail {

// Earliest next tick of a valid timer.
std::optional<double> nextTimerDeadline();
// Ticks every timer due at now, earliest first, until stopNow() says so.
void fireDueTimers(double now, const std::function<bool()>& stopNow);
void invalidateAllTimers();

}  // namespace tk::detail
