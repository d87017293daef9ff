#include "dialog_window.h"

#include <algorithm>
#include <cmath>

#include "accessible.h"
#include "key_codes.h"
#include "style.h"
#include "text_fit.h"
#include "text_measure.h"
#include "value_text.h"
#include "window_names.h"

namespace {

int px(double points) { return static_cast<int>(std::lround(points)); }

GdkRectangle mainScreen() {
  GdkRectangle area{0, 0, 0, 0};
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display need not name a primary monitor, so the first one stands in; with no monitor the
  // area stays all zeros.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  return area;
}

// A fixed-size box that clips what it holds to the control's frame, as a
// control draws only inside its frame.
GtkWidget* frameBox(double width, double height, GtkWidget* child) {
  // A layout gives its child the size the child requests, so the child gets the frame's size as
  // well as the box.
  GtkWidget* box = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_size_request(box, px(width), px(height));
  gtk_widget_set_size_request(child, px(width), px(height));
  gtk_layout_put(GTK_LAYOUT(box), child, 0, 0);
  return box;
}

// The image scaled down, never up, to fit the button's frame.
GtkWidget* buttonImage(const std::string& path, double width, double height) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pixbuf) {
    g_clear_error(&error);
    return nullptr;  // the button works without its image
  }
  int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  // Leaves 2 pixels free on each side, and at least 1 pixel of room in a tiny frame. A 200x100
  // image in a 54x34 frame has 50x30 of room, so the scale is min(1, 0.25, 0.3) = 0.25 and the
  // result 50x25.
  double room_w = std::max(1.0, width - 4), room_h = std::max(1.0, height - 4);
  double scale = std::min({1.0, room_w / w, room_h / h});
  if (scale < 1.0) {
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, std::max(1, px(w * scale)), std::max(1, px(h * scale)),
                                                GDK_INTERP_BILINEAR);
    g_object_unref(pixbuf);
    pixbuf = scaled;
  }
  GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
  // The image widget holds its own reference, so ours is dropped here.
  g_object_unref(pixbuf);
  return image;
}

}  // namespace

DialogWindow::DialogWindow(double x, double y, double width, double height, Callbacks callbacks)
    : callbacks_(std::move(callbacks)), contentWidth_(width), contentHeight_(height) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Title bar only: no close, no resize; the dialog hint keeps minimise away.
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_deletable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_keep_above(GTK_WINDOW(window_), FALSE);
  // gtk_true reports the event as handled, which stops GTK from destroying the window while
  // window_ still points to it.
  g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_true), nullptr);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&DialogWindow::onKey), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&DialogWindow::onMap), this);
  g_signal_connect_after(window_, "realize", G_CALLBACK(&DialogWindow::onRealize), this);

  // Static gravity: the position is that of the content area, whatever
  // frame the window manager adds. Screen y grows downward here.
  GdkRectangle screen = mainScreen();
  gtk_window_set_gravity(GTK_WINDOW(window_), GDK_GRAVITY_STATIC);
  // The top edge lies y + height above the screen's bottom: with a 1080 high screen at 0, y 100
  // and height 300 give 1080 - 400 = 680.
  gtk_window_move(GTK_WINDOW(window_), screen.x + px(x), screen.y + screen.height - px(y + height));

  content_ = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_size_request(content_, px(width), px(height));
  gtk_container_add(GTK_CONTAINER(window_), content_);
  gtk_widget_show(content_);
}

DialogWindow::~DialogWindow() {
  // The idle source and the paint handler hold a bare pointer to this object, so both must go
  // before it does. The handler is disconnected while the window and its clock still exist.
  if (refitSource_) g_source_remove(refitSource_);
  if (afterPaint_) g_signal_handler_disconnect(paintClock_, afterPaint_);
  for (auto& [index, control] : controls_)
    if (control.css) g_object_unref(control.css);
  gtk_widget_destroy(window_);
}

void DialogWindow::setTitle(const std::string& title) {
  title_ = title;
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  setLegacyTitle(window_, title_);
}

// setTitle may run before the window is realized, so the legacy title is given again here from
// title_.
void DialogWindow::onRealize(GtkWidget*, gpointer self) {
  auto* w = static_cast<DialogWindow*>(self);
  setLegacyTitle(w->window_, w->title_);
}

void DialogWindow::addControl(int index, const std::string& kind, double x, double y, double width, double height) {
  if (controls_.count(index)) return;
  Control c;
  c.kind = kind;
  c.x = x;
  c.y = y;
  c.width = width;
  c.height = height;
  if (kind == "button") {
    c.widget = gtk_button_new();
    gtk_widget_set_focus_on_click(c.widget, FALSE);  // focus moves only when the dialog says so
    g_object_set_data(G_OBJECT(c.widget), "control", GINT_TO_POINTER(index));
    g_signal_connect(c.widget, "clicked", G_CALLBACK(&DialogWindow::onClicked), this);
  } else if (kind == "value") {
    // Bezel kept, not editable, not selectable; disabled shows it greyed.
    c.widget = gtk_entry_new();
    gtk_editable_set_editable(GTK_EDITABLE(c.widget), FALSE);
    gtk_widget_set_can_focus(c.widget, FALSE);
    gtk_entry_set_width_chars(GTK_ENTRY(c.widget), 0);
    // Left to right whatever the desktop's language (and, through
    // leftToRightText, whatever the field holds).
    gtk_widget_set_direction(c.widget, GTK_TEXT_DIR_LTR);
    // Advances as the font has them, not rounded up to whole pixels by the
    // desktop's hinting: a column is half the size whatever the settings.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    gtk_widget_set_font_options(c.widget, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(gtk_widget_get_pango_context(c.widget), FALSE);
  } else {
    // No bezel, no background, not editable.
    c.widget = newLabel();
    gtk_label_set_xalign(GTK_LABEL(c.widget), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(c.widget), 0.5f);
    gtk_label_set_single_line_mode(GTK_LABEL(c.widget), TRUE);
  }
  c.css = gtk_css_provider_new();
  c.box = frameBox(width, height, c.widget);
  gtk_layout_put(GTK_LAYOUT(content_), c.box, px(x), px(contentHeight_ - y - height));
  gtk_widget_show_all(c.box);
  controls_.emplace(index, c);
  scheduleRefit();
}

void DialogWindow::setState(int index, const ControlState& state) {
  auto it = controls_.find(index);
  if (it == controls_.end()) return;
  Control& c = it->second;
  const bool first = !c.stateSet;
  if (!first && c.state == state) return;
  if (c.kind == "button") {
    if (first || state.image != c.state.image) {
      GtkWidget* image = state.image.empty() ? nullptr : buttonImage(state.image, c.width, c.height);
      gtk_button_set_image(GTK_BUTTON(c.widget), image);
      gtk_button_set_always_show_image(GTK_BUTTON(c.widget), image != nullptr);
    }
    if (first || state.text != c.state.text)
      gtk_button_set_label(GTK_BUTTON(c.widget), state.text.empty() ? nullptr : state.text.c_str());
  } else if (c.kind == "value") {
    gtk_entry_set_text(GTK_ENTRY(c.widget), leftToRightText(state.text).c_str());
  } else {
    gtk_label_set_text(GTK_LABEL(c.widget), state.text.c_str());
  }
  gtk_widget_set_sensitive(c.widget, state.enabled);
  c.state = state;
  c.stateSet = true;
  scheduleRefit();
}

void DialogWindow::scheduleRefit() {
  // Above GTK's resize and redraw, below the plug-in's messages.
  if (!refitSource_) refitSource_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, &DialogWindow::onRefit, this, nullptr);
}

gboolean DialogWindow::onRefit(gpointer self) {
  auto* w = static_cast<DialogWindow*>(self);
  // Cleared before the work: this source ends on return, so a change made during refit must be
  // able to queue another, and the destructor must not remove a finished one.
  w->refitSource_ = 0;
  w->refit();
  return G_SOURCE_REMOVE;
}

void DialogWindow::refit() {
  std::vector<Control*> order;
  std::vector<FitBox> boxes;
  for (auto& [index, c] : controls_) {
    const bool shows = c.kind != "label" || (c.stateSet && !c.state.text.empty());
    boxes.push_back({c.x, c.y, c.width, c.height, shows});
    order.push_back(&c);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    Control& c = *order[i];
    if (!c.stateSet) continue;
    const double limit = textRightLimit(boxes, i, contentWidth_);
    // A value field of the design's system font draws in the column face; a
    // named face (Courier) is monospaced already.
    const FontFamilies families =
        c.kind == "value" && c.state.font.empty() ? columnFamilies() : fontFamilies(c.state.font);
    const double base = c.state.size > 0 ? c.state.size : kDefaultFontSize;
    // A label's text starts at its frame's left edge: ink that reaches left
    // of it (some CJK glyphs do, by a pixel) is moved in by padding.
    const bool label = c.kind == "label";
    const std::string drawnText = c.kind == "value" ? leftToRightText(c.state.text) : c.state.text;
    auto reach = [&](double s) {
      TextSpan span = textSpan(c.widget, families.pango, s, drawnText);
      return label ? TextSpan{std::ceil(span.overhang), span.right} : span;
    };
    double size = base;
    if (!c.state.text.empty()) {
      const double room = limit - c.x - (label ? 0 : horizontalInsets(c.widget));
      size = fittingFontSize(base, room, [&](double s) {
        TextSpan span = reach(s);
        return span.overhang + span.right;
      });
    }
    const int indent = label && !c.state.text.empty() ? static_cast<int>(reach(size).overhang) : 0;
    // Again after a new text too: a button makes a new label for its title.
    std::string look = controlCss(families, size, c.state.color, indent);
    if (look + c.state.text != c.applied) {
      applyCss(c.widget, c.css, look);
      setTextFont(c.widget, families.pango, size);
      c.applied = look + c.state.text;
    }
    c.fontSize = size;
    // What does not fit even at the smallest size is cut where the next
    // text begins, not drawn over it.
    if (c.kind == "label") gtk_widget_set_size_request(c.box, std::max(0, px(limit - c.x)), px(c.height));
  }
  describe();
}

void DialogWindow::describe() {
  for (auto& [index, c] : controls_) {
    if (!c.stateSet) continue;
    if (c.kind == "button") setAccessibleName(c.widget, c.state.name);
    auto label = controls_.find(c.state.label);
    // An index of -1 or one not in the map finds nothing, and a control that is no label, or is
    // the control itself, is refused. Each case counts as having no label.
    const bool labelled = label != controls_.end() && label->second.kind == "label" && label->first != index;
    GtkWidget* by = labelled ? label->second.widget : nullptr;
    // Also called with no new label when there was an old one, so that the old relation is
    // removed.
    if (by || c.labelledBy) setLabelledBy(c.widget, by, c.labelledBy, labelled ? label->second.state.text : "");
    c.labelledBy = by;
    // Only without a label, as the label's text would otherwise be replaced as the name.
    if (!by && c.kind != "button") setAccessibleName(c.widget, c.state.name);
    // Worked out at every refit, because the sentence also changes when another label on the line
    // does.
    if (c.kind == "label") setLive(c.widget, c.state.live, c.state.live ? sentenceOf(c) : std::string());
  }
}

// The texts of the labels on c's line, left to right: what a countdown's
// number means ("您有 29 秒的時間，否則交易將取消。").
std::string DialogWindow::sentenceOf(const Control& c) const {
  // A line is the set of labels with exactly the same y. The map is ordered by index, not by
  // place, hence the sort by x.
  std::vector<const Control*> line;
  for (const auto& [index, other] : controls_)
    if (other.kind == "label" && other.y == c.y && other.stateSet && !other.state.text.empty()) line.push_back(&other);
  std::sort(line.begin(), line.end(), [](const Control* a, const Control* b) { return a->x < b->x; });
  std::string sentence;
  for (const Control* part : line) sentence += (sentence.empty() ? "" : " ") + part->state.text;
  return sentence;
}

std::vector<DrawnText> DialogWindow::drawnTexts() const {
  std::vector<DrawnText> texts;
  for (const auto& [index, c] : controls_) {
    auto r = drawnTextRect(c.widget, content_);
    if (!r) continue;
    // Back to y up, from the rectangle's lower edge: with a content height of 200, a text at 150
    // that is 20 high gets y 200 - 170 = 30.
    texts.push_back({index, r->x, px(contentHeight_) - (r->y + r->height), r->width, r->height, c.fontSize});
  }
  return texts;
}

void DialogWindow::measure(std::function<void(const std::vector<DrawnText>&)> reply) {
  // A hidden window paints no frame, so waiting for one would leave the request unanswered.
  GdkFrameClock* clock = gtk_widget_get_visible(window_) ? gtk_widget_get_frame_clock(window_) : nullptr;
  if (!clock) {
    reply({});
    return;
  }
  measures_.push_back(std::move(reply));
  // Requests made before the same frame share one handler.
  if (!afterPaint_) {
    paintClock_ = clock;
    afterPaint_ = g_signal_connect(clock, "after-paint", G_CALLBACK(&DialogWindow::onAfterPaint), this);
  }
  // Asks for a frame even when nothing has changed, since after-paint might otherwise not come.
  gtk_widget_queue_draw(window_);
}

void DialogWindow::answerMeasures() {
  if (afterPaint_) g_signal_handler_disconnect(paintClock_, afterPaint_);
  afterPaint_ = 0;
  paintClock_ = nullptr;
  const std::vector<DrawnText> texts = gtk_widget_get_visible(window_) ? drawnTexts() : std::vector<DrawnText>{};
  // The list is moved out, and the handler already reset, before any reply runs, so a reply may
  // call measure again and wait for a later frame.
  auto replies = std::move(measures_);
  measures_.clear();
  for (auto& reply : replies) reply(texts);
}

void DialogWindow::onAfterPaint(GdkFrameClock*, gpointer self) { static_cast<DialogWindow*>(self)->answerMeasures(); }

void DialogWindow::setFocus(int index) {
  // Kept even if no such button exists yet, or the window is hidden; show applies it again.
  focus_ = index;
  applyFocus();
}

void DialogWindow::applyFocus() {
  auto it = controls_.find(focus_);
  if (it != controls_.end() && it->second.kind == "button") {
    gtk_window_set_focus_visible(GTK_WINDOW(window_), TRUE);
    gtk_widget_grab_focus(it->second.widget);
  } else {
    gtk_window_set_focus(GTK_WINDOW(window_), nullptr);  // no focus ring on a button nobody chose
  }
}

void DialogWindow::show() {
  gtk_widget_show(window_);
  // present does nothing while the window is hidden, so showing has to come first.
  applyFocus();
  present();
}

void DialogWindow::hide() {
  gtk_widget_hide(window_);
  // Runs after the window is hidden, so the waiting requests get an empty list and the paint
  // handler is disconnected.
  if (!measures_.empty()) answerMeasures();  // no frame is coming
}

void DialogWindow::present() {
  // GTK's present would also show a hidden window, so the check leaves that to show.
  if (gtk_widget_get_visible(window_)) gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
}

bool DialogWindow::isVisible() const { return gtk_widget_get_visible(window_); }

void DialogWindow::onClicked(GtkButton* button, gpointer self) {
  auto* w = static_cast<DialogWindow*>(self);
  int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "control"));
  if (w->callbacks_.pressed) w->callbacks_.pressed(index);
}

// Every key goes to the plug-in and none to GTK: Tab does not move focus and
// Return does not press the focused button unless the dialog decides so.
gboolean DialogWindow::onKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* w = static_cast<DialogWindow*>(self);
  if (w->callbacks_.key) w->callbacks_.key(virtualKeyCode(event->keyval), keyText(event->keyval));
  return TRUE;
}

gboolean DialogWindow::onMap(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<DialogWindow*>(self);
  if (w->callbacks_.mapped) w->callbacks_.mapped();
  // FALSE lets GTK go on handling the event.
  return FALSE;
}
