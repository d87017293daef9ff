// Forgets a stop or abort asked for outside any modal loop, and every
// scheduled timer: a fresh start for a test's set-up. Internal to the toolkit.
#pragma once

namespace tk::detail {

void resetModalState();

}  // namespace tk::detail
