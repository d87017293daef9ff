// One window of the plug-in on screen: a title bar, a content area of the
// given size at the given place, and controls at fixed frames.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <gtk/gtk.h>

struct ControlState {
  std::string text, font, color = "default", image;
  double size = 0;
  bool enabled = true;
  bool operator==(const ControlState&) const = default;
};

class DialogWindow {
 public:
  struct Callbacks {
    std::function<void(int control)> pressed;
    std::function<void(int code, const std::string& text)> key;
    std::function<void()> mapped;
  };

  // Content rect in screen points, origin at the lower left of the main
  // screen, y up.
  DialogWindow(double x, double y, double width, double height, Callbacks callbacks);
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  void setTitle(const std::string& title);
  // Frame in the content area, origin at its lower-left corner, y up.
  void addControl(int index, const std::string& kind, double x, double y, double width, double height);
  void setState(int index, const ControlState& state);
  void setFocus(int index);  // -1: none
  void show();
  void hide();
  void present();
  bool isVisible() const;

 private:
  struct Control {
    std::string kind;
    GtkWidget* widget = nullptr;
    GtkCssProvider* css = nullptr;
    double width = 0, height = 0;
    ControlState state;
    bool stateSet = false;
  };

  void applyFocus();
  static void onClicked(GtkButton* button, gpointer self);
  static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onMap(GtkWidget*, GdkEvent*, gpointer self);

  Callbacks callbacks_;
  GtkWidget* window_ = nullptr;
  GtkWidget* content_ = nullptr;
  double contentHeight_ = 0;
  std::map<int, Control> controls_;
  int focus_ = -1;
};
