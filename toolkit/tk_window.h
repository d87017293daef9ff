// A top-level window with a title bar and a content area of fixed controls,
// like an AppKit window made with initWithContentRect:styleMask:backing:defer:.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tk_control.h"
#include "tk_geometry.h"

namespace tk {

class WindowPeer;

// Virtual key codes of the keys the dialogs handle (the values AppKit's
// keyboard events carry).
inline constexpr int kKeyReturn = 36;
inline constexpr int kKeyTab = 48;
inline constexpr int kKeySpace = 49;
inline constexpr int kKeyDelete = 51;  // backspace
inline constexpr int kKeyEscape = 53;
inline constexpr int kKeyUnknown = -1;

struct KeyEvent {
  int keyCode = kKeyUnknown;
  std::string characters;  // UTF-8 text the key types, may be empty
};

class Window {
 public:
  using KeyHandler = std::function<void(Window& window, const KeyEvent& key)>;

  // Created at once and hidden. className names the window in records and
  // logs (the dialog class, e.g. "transferdlg"). The window is built by the
  // backend current at construction.
  Window(std::string className, Rect contentRect, StyleMask style = StyleMask::Titled);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& className() const { return className_; }
  Rect contentRect() const { return contentRect_; }

  void setTitle(std::string title);
  const std::string& title() const { return title_; }

  // Controls are added to the content area as they are made, in this order.
  TextField* addLabelField(Rect frame, std::string text = {});
  TextField* addValueField(Rect frame, std::string text = {});
  Button* addButton(Rect frame, std::string title = {});
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  Control* controlAt(int index) const;

  // Keyboard focus on a button; nullptr: none.
  void makeFirstResponder(Button* button);
  Button* firstResponder() const { return focus_; }

  // Receives the key events of this window (keyDown:); the buttons take no
  // keys, so Tab and Return arrive here too. Without a handler keys are
  // ignored.
  void setKeyDownHandler(KeyHandler handler);

  // Hides the window.
  void orderOut();
  bool isVisible() const { return visible_; }

  // --- for the modal loop and the backends ---
  void showInFront();  // shown, in front and key
  void deliverKey(const KeyEvent& key);
  void controlChanged(const Control& control);
  WindowPeer* peer() const { return peer_.get(); }

 private:
  template <class T, class Init, class... Args>
  T* add(Init init, Args&&... args);

  std::string className_;
  Rect contentRect_;
  std::string title_;
  std::vector<std::unique_ptr<Control>> controls_;
  Button* focus_ = nullptr;
  KeyHandler keyHandler_;
  bool visible_ = false;
  bool adding_ = false;
  std::unique_ptr<WindowPeer> peer_;
};

}  // namespace tk
