// The seam between the toolkit's model (windows, controls, timers, the modal
// loop) and what shows it: the GTK renderer process or the headless recorder.
// Choose one at start-up or in a test's set-up with useBackend; the default is
// the renderer.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "tk_control.h"
#include "tk_window.h"

namespace tk {

// Told every change of one window, after the model has changed.
class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  virtual void titleChanged() = 0;
  virtual void controlAdded(const Control& control) = 0;
  virtual void controlChanged(const Control& control) = 0;
  virtual void focusChanged() = 0;
  virtual void shown() = 0;  // in front and key
  virtual void hidden() = 0;
};

struct ModalEvent {
  enum class Type {
    Deadline,      // the deadline was reached
    ButtonPress,   // controlIndex of the modal window
    KeyDown,       // key, for the modal window
    Callback,      // run callback (scripted test actions)
    RendererLost,
  };
  Type type = Type::Deadline;
  int controlIndex = -1;
  KeyEvent key;
  std::function<void()> callback;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::unique_ptr<WindowPeer> makePeer(Window& window) = 0;
  virtual void activateApplication() = 0;
  // Called when a modal loop starts and ends for window.
  virtual void modalStarted(Window& /*window*/) {}
  virtual void modalEnded(Window& /*window*/) {}
  // Waits for the next event of the modal window, until deadline (a time of
  // currentClock()) if one is given, else for as long as it takes. Events of
  // other windows are dropped.
  virtual ModalEvent waitForEvent(Window& window, std::optional<double> deadline) = 0;
  // A card session begins: get ready to show its windows at once (the
  // renderer starts now, not at the first window). release: it ended.
  virtual void prepare() {}
  virtual void release() {}
};

// nullptr restores the production default (the renderer backend).
void useBackend(std::shared_ptr<Backend> backend);
Backend& currentBackend();

// The current backend's prepare and release, for the start and the end of a
// card session.
void prepareWindows();
void releaseWindows();

}  // namespace tk
