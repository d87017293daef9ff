/*
 * Keeps the state of controls and reports changes: the setters store the new value first and then
 * call changed, which passes the control to its window. setAction is the exception, since it tells
 * the window nothing.
 */
#include "tk_control.h"

#include "tk_window.h"

namespace tk {

// A value field starts disabled, the other kinds enabled.
Control::Control(Window& window, int index, ControlKind kind, Rect frame)
    : window_(&window), index_(index), kind_(kind), frame_(frame), enabled_(kind != ControlKind::ValueField) {}

void Control::changed() { window_->controlChanged(*this); }

void Control::setEnabled(bool enabled) {
  // An unchanged value is dropped here without a notice; the other setters that notify do so even
  // for the same value.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  changed();
}

void Control::setFont(Font font) {
  font_ = std::move(font);
  changed();
}

void Control::setTag(int tag) {
  tag_ = tag;
  changed();
}

void Control::setAccessibleName(std::string name) {
  accessibleName_ = std::move(name);
  changed();
}

void Control::setLabelledBy(const Control* label) {
  // An index has meaning only within one window, so a label of another window counts as none, -1.
  labelledBy_ = label && &label->window() == window_ ? label->index() : -1;
  changed();
}

void Control::setAnnouncesChanges(bool on) {
  announces_ = on;
  changed();
}

TextField::TextField(Window& window, int index, ControlKind kind, Rect frame) : Control(window, index, kind, frame) {}

void TextField::setStringValue(std::string text) {
  text_ = std::move(text);
  changed();
}

void TextField::setTextColor(Color color) {
  color_ = color;
  changed();
}

Button::Button(Window& window, int index, Rect frame) : Control(window, index, ControlKind::Button, frame) {}

void Button::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void Button::setImage(std::string path) {
  image_ = std::move(path);
  changed();
}

void Button::setAction(Action action) { action_ = std::move(action); }

bool Button::performClick() {
  if (!isEnabled() || !action_) return false;
  Action action = action_;  // the action may replace itself
  action(*this);
  return true;
}

}  // namespace tk
