/*
 * Opens the window and lets the timer decide when it counts as shown.
 */
#include "pinpad_dialog.h"

namespace dlg {

void PinPadDialog::buildControls(tk::Window& window) { dlg::buildControls(window, layout(), texts_); }

Result PinPadDialog::show() {
  const Result result = openAndRun();
  if (result != Result::Shown) closeWindow();
  return result;
}

void PinPadDialog::tick() {
  // From 2 the count goes 1, 0, -1: the third tick ends the loop.
  if (--ticksBeforeShown_ >= 0) return;
  endFromTick(Result::Shown);
}

}  // namespace dlg
