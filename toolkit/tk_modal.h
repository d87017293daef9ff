// The modal loop of one window, run on the caller's thread.
#pragma once

#include "tk_window.h"

namespace tk {

enum class ModalResponse {
  Stopped,       // stopModal
  Aborted,       // abortModal
  RendererLost,  // the renderer could not start or died; nothing more can be shown
};

// Shows the window in front and key, then delivers only this window's button
// presses and keys and the scheduled timers' ticks, one at a time, until a
// handler calls stopModal or abortModal (the loop ends once that handler has
// returned; nothing more is delivered in this loop) or the renderer is lost.
//
// A stop or abort asked for while no modal loop runs (a dialog that finds no
// card at opening) ends the next runModalForWindow at once, without showing
// the window: the caller gets its result immediately and no window flashes.
//
// Timers still valid when the call returns are invalidated. Handlers must not
// destroy the window. Modal loops do not nest.
ModalResponse runModalForWindow(Window& window);

void stopModal();
void abortModal();
bool isModalRunning();

// Brings our windows to the front, ignoring other applications, like
// activateWithOptions: with option 2.
void activateApplication();

}  // namespace tk
