// Headless backend for tests: no windows, a record of everything built, the
// timers on a virtual clock, and the customer scripted at virtual times.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tk_backend.h"
#include "clock.h"

namespace tk::headless {

struct ControlRecord {
  ControlKind kind = ControlKind::LabelField;
  Rect frame;
  std::string text;  // string value of a field, title of a button
  std::vector<std::string> textHistory;  // every text shown, in order (a text set again unchanged is not repeated)
  Font font;
  Color color = Color::Default;
  bool enabled = true;
  std::string image;
  int tag = 0;
  std::string accessibleName;
  int labelledBy = -1;
  bool announcesChanges = false;
};

struct WindowRecord {
  std::string className;
  std::string title;
  Rect contentRect;
  std::vector<ControlRecord> controls;
  int focusIndex = -1;  // control index of the first responder, -1: none
  bool visible = false;
  int timesShown = 0;
  double firstShownAt = -1;  // virtual time, -1: never shown
  bool destroyed = false;

  const ControlRecord& button(const std::string& buttonTitle) const;  // throws if none
};

// Thrown by a modal loop that has nothing left to wait for (no timer, no
// scripted action), or that passes the time limit: a hung dialog fails the
// test loudly instead of hanging it.
class Stalled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessBackend final : public Backend, public std::enable_shared_from_this<HeadlessBackend> {
 public:
  HeadlessBackend();

  clocks::VirtualClock& clock() { return clock_; }

  // Windows in the order they were built; records outlive their windows
  // (and a window outliving the backend's install keeps the backend alive).
  const std::deque<WindowRecord>& windows() const { return windows_; }
  const WindowRecord& lastWindow() const;  // throws if none
  int activations() const { return activations_; }

  // Scripted customer, at absolute virtual times. Presses and keys go to the
  // window of the modal loop running then; one due while no modal loop runs
  // waits for the next loop and is delivered at its start. Pressing a title,
  // index or tag the modal window has no button for throws; pressing a
  // disabled button does nothing, as on screen. Ties with a timer tick: the
  // scripted action runs first.
  void pressButton(double t, std::string title);
  void pressButtonIndex(double t, int buttonIndex);  // among the buttons, from 0
  void pressButtonTag(double t, int tag);
  void keyDown(double t, int keyCode, std::string characters = {});
  // The renderer lost at t: the modal loop running then (or the next) ends
  // as a lost renderer would end it.
  void loseRenderer(double t);
  // Any callback at virtual time t; runs whenever the clock passes t, in a
  // modal loop or in a sleep on the virtual clock.
  void at(double t, std::function<void()> fn);

  // A modal loop still running past this virtual time throws Stalled.
  void setTimeLimit(double t) { timeLimit_ = t; }

  // Backend
  std::unique_ptr<WindowPeer> makePeer(Window& window) override;
  void activateApplication() override { ++activations_; }
  ModalEvent waitForEvent(Window& window, std::optional<double> deadline) override;

 private:
  void script(double t, std::function<ModalEvent(Window&)> toEvent);

  clocks::VirtualClock clock_;
  std::deque<WindowRecord> windows_;
  std::vector<std::function<ModalEvent(Window&)>> ready_;  // due, not yet delivered
  int activations_ = 0;
  double timeLimit_ = 3600.0;
};

// Makes a fresh headless backend current, with its virtual clock (at 0) as
// the current clock, and forgets timers and end requests left by an earlier
// test. Call in a test's set-up; uninstall in its tear-down.
HeadlessBackend& install();
void uninstall();

}  // namespace tk::headless
