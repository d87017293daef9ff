// Controls of a window's content area: text fields and push buttons.
// They are made by Window::add...; the window owns them, and the pointers stay
// valid for the window's life.
#pragma once

#include <functional>
#include <string>

#include "tk_geometry.h"

namespace tk {

class Window;

enum class ControlKind {
  LabelField,  // no bezel, no background, not editable
  ValueField,  // bezel kept, not editable, not selectable, disabled (greyed)
  Button,      // push button with a title or an image
};

class Control {
 public:
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind kind() const { return kind_; }
  Rect frame() const { return frame_; }
  Window& window() const { return *window_; }
  int index() const { return index_; }  // creation order within the window, from 0

  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  void setFont(Font font);
  const Font& font() const { return font_; }
  void setTag(int tag);
  int tag() const { return tag_; }

  // For a screen reader. The name, where the control's own text does not say
  // what it is (a key that shows only an image); empty: its text.
  void setAccessibleName(std::string name);
  const std::string& accessibleName() const { return accessibleName_; }
  // The label field that names this control (a value field's label beside
  // it); nullptr: none. The label must be of the same window.
  void setLabelledBy(const Control* label);
  int labelledBy() const { return labelledBy_; }  // its index, -1: none
  // Every change of the text is announced as it happens (a countdown).
  void setAnnouncesChanges(bool on);
  bool announcesChanges() const { return announces_; }

 protected:
  Control(Window& window, int index, ControlKind kind, Rect frame);
  void changed();

 private:
  Window* window_;
  int index_;
  ControlKind kind_;
  Rect frame_;
  bool enabled_;
  Font font_;
  int tag_ = 0;
  std::string accessibleName_;
  int labelledBy_ = -1;
  bool announces_ = false;
};

class TextField final : public Control {
 public:
  TextField(Window& window, int index, ControlKind kind, Rect frame);

  void setStringValue(std::string text);
  const std::string& stringValue() const { return text_; }
  void setTextColor(Color color);
  Color textColor() const { return color_; }

 private:
  std::string text_;
  Color color_ = Color::Default;
};

class Button final : public Control {
 public:
  using Action = std::function<void(Button& sender)>;

  Button(Window& window, int index, Rect frame);

  void setTitle(std::string title);
  const std::string& title() const { return title_; }
  // A file path, as pathForResource gives; empty: no image. A file that
  // cannot be read leaves the button without an image; it still works.
  void setImage(std::string path);
  const std::string& imagePath() const { return image_; }
  // Like setTarget:/setAction: in one: what a press runs, with this button
  // as sender.
  void setAction(Action action);

  // A press by the customer: runs the action if the button is enabled and has
  // one; a disabled button cannot be pressed. Returns whether the action ran.
  bool performClick();

 private:
  std::string title_;
  std::string image_;
  Action action_;
};

}  // namespace tk
