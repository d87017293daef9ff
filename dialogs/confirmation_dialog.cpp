/*
 * Runs a confirmation window: prepare resets the count and takes the first card reading,
 * buildControls wires the buttons, then each tick counts down and steps the watch.
 */
#include "confirmation_dialog.h"

namespace dlg {

void ConfirmationDialog::prepare() {
  firstCount_ = kFirstLabelValue;
  // The label starts at 25 but the count at 30, so a first tick without a card change shows 29.
  ticksLeft_ = kCountdownTicks;
  if (watchesCard() && watch_.open() == kCardAbsent) endBeforeLoop(Result::NoCard);
}

void ConfirmationDialog::buildControls(tk::Window& window) {
  controls_ = dlg::buildControls(window, layout(), texts_, firstCount_);
  if (controls_.confirm) controls_.confirm->setAction([this](tk::Button&) { btn_ok(); });
  if (controls_.cancel) controls_.cancel->setAction([this](tk::Button&) { btn_nook(); });
  controlsBuilt(window);
}

bool ConfirmationDialog::countDown() {
  --ticksLeft_;
  if (ticksLeft_ > 0) return false;
  endFromTick(Result::TimedOut);
  return true;
}

void ConfirmationDialog::showCount() {
  const std::string count = tk::decimalText(ticksLeft_);
  for (tk::TextField* label : controls_.counts) label->setStringValue(count);
}

void ConfirmationDialog::tick() {
  countDown();  // the watch step runs on the last tick too
  // A tick that records a card change leaves the label alone, so the count shown skips a number
  // there: 20, then 18.
  switch (watch_.step()) {
    case CardWatch::Step::Unchanged: showCount(); break;
    case CardWatch::Step::ConfirmNow:
      if (controls_.confirm) controls_.confirm->setEnabled(true);
      break;
    case CardWatch::Step::Changed: break;
  }
}

}  // namespace dlg
