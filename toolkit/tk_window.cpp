/*
 * Holds a window's state and controls and reports changes of title, controls, focus and visibility
 * to the backend's peer. State is stored before the peer is told, so the peer can read the new
 * value from the window. The window owns its controls, and the raw pointers it hands out stay good
 * until it is destroyed, as nothing here removes a control.
 */
#include "tk_window.h"

#include "tk_backend.h"

namespace tk {

Window::Window(std::string className, Rect contentRect, StyleMask /*style: only titled exists*/)
    : className_(std::move(className)), contentRect_(contentRect) {
  peer_ = currentBackend().makePeer(*this);
}

// Defined here because unique_ptr needs the complete WindowPeer to delete it, and the header only
// declares that type.
Window::~Window() = default;

void Window::setTitle(std::string title) {
  title_ = std::move(title);
  peer_->titleChanged();
}

// The backend hears of a control once, with its first text.
template <class T, class Init, class... Args>
T* Window::add(Init init, Args&&... args) {
  // The number passed is the control's place in controls_, so controlAt finds it again: the third
  // control gets 2.
  auto control = std::make_unique<T>(*this, static_cast<int>(controls_.size()), std::forward<Args>(args)...);
  T* raw = control.get();
  controls_.push_back(std::move(control));
  // While this is set controlChanged stays silent, so a text set by init cannot reach the peer
  // before controlAdded does.
  adding_ = true;
  init(*raw);
  adding_ = false;
  peer_->controlAdded(*raw);
  return raw;
}

TextField* Window::addLabelField(Rect frame, std::string text) {
  return add<TextField>([&](TextField& f) { f.setStringValue(std::move(text)); }, ControlKind::LabelField, frame);
}

TextField* Window::addValueField(Rect frame, std::string text) {
  return add<TextField>([&](TextField& f) { f.setStringValue(std::move(text)); }, ControlKind::ValueField, frame);
}

Button* Window::addButton(Rect frame, std::string title) {
  return add<Button>([&](Button& b) { b.setTitle(std::move(title)); }, frame);
}

Control* Window::controlAt(int index) const {
  if (index < 0 || index >= static_cast<int>(controls_.size())) return nullptr;
  return controls_[static_cast<size_t>(index)].get();
}

void Window::makeFirstResponder(Button* button) {
  // A button of another window leaves the focus as it was; nullptr passes and clears it.
  if (button && &button->window() != this) return;
  focus_ = button;
  peer_->focusChanged();
}

void Window::setKeyDownHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }

void Window::orderOut() {
  visible_ = false;
  peer_->hidden();
}

void Window::showInFront() {
  visible_ = true;
  peer_->shown();
}

void Window::deliverKey(const KeyEvent& key) {
  if (!keyHandler_) return;
  KeyHandler handler = keyHandler_;  // the handler may replace itself
  handler(*this, key);
}

void Window::controlChanged(const Control& control) {
  if (peer_ && !adding_) peer_->controlChanged(control);
}

}  // namespace tk
