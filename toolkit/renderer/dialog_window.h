// One window of the plug-in on screen: a title bar, a content area of the
// given size at the given place, and controls at fixed frames.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>

// A control's text as drawn: its rectangle in the content area (origin at
// the lower left, y up, pixels; ink and advance together) and its font size.
struct DrawnText {
  int control = -1;
  int x = 0, y = 0, width = 0, height = 0;
  double size = 0;
};

struct ControlState {
  std::string text, font, color = "default", image;
  double size = 0;
  bool enabled = true;
  // For screen readers: a name ("" its text), the control that labels it
  // (-1 none), whether its changes are announced.
  std::string name;
  int label = -1;
  bool live = false;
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
  // Answers, after the window's next frame on screen, with the texts as
  // drawn; at once with none while the window is hidden.
  void measure(std::function<void(const std::vector<DrawnText>&)> reply);

 private:
  struct Control {
    std::string kind;
    GtkWidget* widget = nullptr;
    GtkWidget* box = nullptr;  // clips the control to its frame
    GtkCssProvider* css = nullptr;
    double x = 0, y = 0, width = 0, height = 0;
    ControlState state;
    bool stateSet = false;
    std::string applied;  // the look and text refit last gave it
    double fontSize = 0;  // as drawn, after fitting
    GtkWidget* labelledBy = nullptr;  // as given to the accessibility tree
  };

  // Font sizes and clips so that every text keeps to its frame (text_fit.h);
  // after any control's change, as a text's room depends on its neighbours.
  // Asked for per change, done once for all the changes that came together,
  // before the window is laid out and drawn.
  void scheduleRefit();
  void refit();
  // Names, labels and live sentences for screen readers; after the texts.
  void describe();
  std::string sentenceOf(const Control& c) const;
  static gboolean onRefit(gpointer self);
  std::vector<DrawnText> drawnTexts() const;
  void answerMeasures();
  void applyFocus();
  static void onClicked(GtkButton* button, gpointer self);
  static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onMap(GtkWidget*, GdkEvent*, gpointer self);
  static void onRealize(GtkWidget*, gpointer self);
  static void onAfterPaint(GdkFrameClock*, gpointer self);

  Callbacks callbacks_;
  GtkWidget* window_ = nullptr;
  std::string title_;
  GtkWidget* content_ = nullptr;
  double contentWidth_ = 0, contentHeight_ = 0;
  std::map<int, Control> controls_;
  int focus_ = -1;
  std::vector<std::function<void(const std::vector<DrawnText>&)>> measures_;
  guint refitSource_ = 0;
  GdkFrameClock* paintClock_ = nullptr;
  gulong afterPaint_ = 0;
};
