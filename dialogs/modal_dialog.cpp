/*
 * Runs a dialog as one modal loop: openAndRun builds a fresh window and its controls, starts the
 * timer if there is one, and stays in the toolkit's loop until a button or a tick ends it. The
 * ending function stores the outcome in retcode_, which openAndRun returns.
 */
#include "modal_dialog.h"

namespace dlg {

// The derived part is already destroyed here, so closeWindow reaches this class's empty
// forgetControls.
ModalDialog::~ModalDialog() {
  stopTimer();
  closeWindow();
}

Result ModalDialog::runModal() {
  const Result result = openAndRun();
  closeWindow();
  return result;
}

Result ModalDialog::openAndRun() {
  closeWindow();
  prepare();
  const WindowSpec shape = windowSpec();
  window_ = std::make_unique<tk::Window>(shape.className, tk::Rect{100, 100, shape.width, shape.height},
                                         tk::StyleMask::Titled);
  tk::Window& window = *window_;
  window.setTitle(windowTitle());
  buildControls(window);

  if (hasTimer()) {
    tickTimer_ = tk::scheduledTimer(1.0, [this](tk::Timer&) { checkThem(); });
    // The first tick runs before the window appears. The tick may drop our
    // reference to the timer, so fire through a copy of it.
    if (auto timer = tickTimer_) timer->fire();
  }

  const tk::ModalResponse response = tk::runModalForWindow(window);
  if (response == tk::ModalResponse::RendererLost) {
    stopTimer();
    retcode_ = Result::RendererLost;
  }
  stopTimer();
  return retcode_;
}

void ModalDialog::closeWindow() {
  if (!window_) return;
  // The controls are forgotten while the window still exists, so no pointer to them outlives it.
  window_->orderOut();
  forgetControls();
  window_.reset();
}

void ModalDialog::btn_ok() { endFromButton(Result::Confirmed); }
void ModalDialog::btn_nook() { endFromButton(Result::Cancelled); }
void ModalDialog::checkThem() { tick(); }

void ModalDialog::stopTimer() {
  if (tickTimer_) tickTimer_->invalidate();
  tickTimer_.reset();
}

void ModalDialog::endFromButton(Result result) {
  stopTimer();
  tk::stopModal();
  retcode_ = result;
}

void ModalDialog::endFromTick(Result result) {
  stopTimer();
  tk::abortModal();
  retcode_ = result;
}

void ModalDialog::endBeforeLoop(Result result) {
  tk::stopModal();
  retcode_ = result;
}

}  // namespace dlg
