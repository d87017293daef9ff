// A card session's windows: the renderer starts when the session begins, so
// that the session's first window opens at once rather than after the
// renderer's start-up, and ends with the session.
#pragma once

namespace dlg {

void readyWindows();
void releaseWindows();

}  // namespace dlg
