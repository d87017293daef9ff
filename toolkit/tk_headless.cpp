#include "tk_headless.h"

#include <algorithm>

#include "tk_modal.h"
#include "tk_modal_reset.h"

namespace tk::headless {

namespace {

std::string describe(const Window& window) { return window.className() + " \"" + window.title() + "\""; }

// Fills everything but textHistory, which the peer must keep itself because a snapshot knows just
// the present text.
ControlRecord snapshot(const Control& control) {
  ControlRecord r;
  r.kind = control.kind();
  r.frame = control.frame();
  r.font = control.font();
  r.enabled = control.isEnabled();
  r.tag = control.tag();
  r.accessibleName = control.accessibleName();
  r.labelledBy = control.labelledBy();
  r.announcesChanges = control.announcesChanges();
  if (auto* field = dynamic_cast<const TextField*>(&control)) {
    r.text = field->stringValue();
    r.color = field->textColor();
  } else if (auto* button = dynamic_cast<const Button*>(&control)) {
    r.text = button->title();
    r.image = button->imagePath();
  }
  return r;
}

// Keeps the record of one window up to date.
class HeadlessPeer final : public WindowPeer {
 public:
  // The record reference stays valid while more windows are built, because adding at the end of a
  // deque does not move its elements. The shared pointer keeps that deque alive for as long as the
  // peer exists.
  HeadlessPeer(Window& window, std::shared_ptr<HeadlessBackend> backend, WindowRecord& record)
      : window_(window), backend_(std::move(backend)), record_(record), clock_(backend_->clock()) {
    record_.className = window.className();
    record_.contentRect = window.contentRect();
  }
  ~HeadlessPeer() override {
    record_.destroyed = true;
    record_.visible = false;
  }

  void titleChanged() override { record_.title = window_.title(); }
  void controlAdded(const Control& control) override {
    record_.controls.push_back(snapshot(control));
    auto& added = record_.controls.back();
    // The history starts with the text the control was added with, even an empty one.
    added.textHistory.push_back(added.text);
  }
  void controlChanged(const Control& control) override {
    auto& r = record_.controls.at(static_cast<size_t>(control.index()));
    // The history is taken out first because the assignment of the new snapshot replaces the whole
    // record. Texts 5, 5, 4 set in turn leave the history 5, 4.
    auto history = std::move(r.textHistory);
    r = snapshot(control);
    if (history.empty() || history.back() != r.text) history.push_back(r.text);
    r.textHistory = std::move(history);
  }
  void focusChanged() override {
    record_.focusIndex = window_.firstResponder() ? window_.firstResponder()->index() : -1;
  }
  void shown() override {
    record_.visible = true;
    // The count is compared before it is raised, so a window hidden and shown again keeps its
    // first time.
    if (record_.timesShown++ == 0) record_.firstShownAt = clock_.now();
  }
  void hidden() override { record_.visible = false; }

 private:
  Window& window_;
  std::shared_ptr<HeadlessBackend> backend_;  // owns the record
  WindowRecord& record_;
  clocks::VirtualClock& clock_;
};

std::shared_ptr<HeadlessBackend>& installed() {
  static std::shared_ptr<HeadlessBackend> backend;
  return backend;
}

// Asks the predicate about buttons only, in control order, and stops at the first match.
// pressButtonIndex counts its calls and relies on both.
ModalEvent pressOf(Window& window, const std::string& what, const std::function<bool(const Button&)>& matches) {
  for (const auto& control : window.controls()) {
    if (auto* button = dynamic_cast<const Button*>(control.get()); button && matches(*button)) {
      ModalEvent event;
      event.type = ModalEvent::Type::ButtonPress;
      event.controlIndex = button->index();
      return event;
    }
  }
  throw std::logic_error("headless: window " + describe(window) + " has no button " + what);
}

}  // namespace

const ControlRecord& WindowRecord::button(const std::string& buttonTitle) const {
  for (const auto& c : controls)
    if (c.kind == ControlKind::Button && c.text == buttonTitle) return c;
  throw std::logic_error("headless: window " + className + " has no button \"" + buttonTitle + "\"");
}

HeadlessBackend::HeadlessBackend() = default;

const WindowRecord& HeadlessBackend::lastWindow() const {
  if (windows_.empty()) throw std::logic_error("headless: no window was built");
  return windows_.back();
}

std::unique_ptr<WindowPeer> HeadlessBackend::makePeer(Window& window) {
  // The record has to exist before the peer, whose constructor writes to it.
  windows_.emplace_back();
  return std::make_unique<HeadlessPeer>(window, shared_from_this(), windows_.back());
}

void HeadlessBackend::script(double t, std::function<ModalEvent(Window&)> toEvent) {
  // Through the clock, so scripted actions keep their order with at().
  clock_.schedule(t, [this, toEvent = std::move(toEvent)] { ready_.push_back(toEvent); });
}

void HeadlessBackend::pressButton(double t, std::string title) {
  script(t, [title](Window& w) {
    return pressOf(w, "titled \"" + title + "\"", [&](const Button& b) { return b.title() == title; });
  });
}

void HeadlessBackend::pressButtonIndex(double t, int buttonIndex) {
  script(t, [buttonIndex](Window& w) {
    // The count starts afresh at each delivery. With a label and two buttons, index 1 skips the
    // label, sees 0 at the first button and matches at the second.
    int seen = 0;
    return pressOf(w, "number " + std::to_string(buttonIndex), [&](const Button&) { return seen++ == buttonIndex; });
  });
}

void HeadlessBackend::pressButtonTag(double t, int tag) {
  script(t, [tag](Window& w) {
    return pressOf(w, "tagged " + std::to_string(tag), [&](const Button& b) { return b.tag() == tag; });
  });
}

void HeadlessBackend::keyDown(double t, int keyCode, std::string characters) {
  script(t, [keyCode, characters](Window&) {
    ModalEvent event;
    event.type = ModalEvent::Type::KeyDown;
    event.key = KeyEvent{keyCode, characters};
    return event;
  });
}

void HeadlessBackend::loseRenderer(double t) {
  script(t, [](Window&) {
    ModalEvent event;
    event.type = ModalEvent::Type::RendererLost;
    return event;
  });
}

void HeadlessBackend::at(double t, std::function<void()> fn) { clock_.schedule(t, std::move(fn)); }

ModalEvent HeadlessBackend::waitForEvent(Window& window, std::optional<double> deadline) {
  // Input already due is delivered without moving the clock. It leaves the queue before it runs,
  // so a press that throws for want of a button is not tried again.
  if (!ready_.empty()) {
    auto toEvent = std::move(ready_.front());
    ready_.erase(ready_.begin());
    return toEvent(window);
  }
  std::optional<double> next = deadline;
  // The comparison includes equality to give the script the tie: with an action and a timer both
  // at t=5, the call reports Callback, and the timer is still due at the next call.
  bool scripted = clock_.hasScheduled() && (!deadline || clock_.nextScheduledTime() <= *deadline);
  if (scripted) next = clock_.nextScheduledTime();
  if (!next)
    throw Stalled("headless: modal loop of " + describe(window) + " at t=" + std::to_string(clock_.now()) +
                  " has nothing left to wait for (no timer, no scripted action)");
  // An event exactly at the limit still runs; a later one throws before the clock moves.
  if (*next > timeLimit_)
    throw Stalled("headless: modal loop of " + describe(window) + " still running at the time limit t=" +
                  std::to_string(timeLimit_));
  // Advancing runs the scheduled functions, which may fill ready_. A press due at t=2 thus takes
  // two calls: the first moves the clock and returns a Callback with no function, the second
  // returns the press.
  clock_.advanceTo(*next);
  ModalEvent event;
  // After scripted callbacks the loop looks again: they may have ended it.
  event.type = scripted ? ModalEvent::Type::Callback : ModalEvent::Type::Deadline;
  return event;
}

HeadlessBackend& install() {
  // Old timers are dropped before the new backend and clock take over, so none carries a time from
  // an earlier clock into the new one.
  detail::resetModalState();
  auto backend = std::make_shared<HeadlessBackend>();
  installed() = backend;
  useBackend(backend);
  clocks::useClock(&backend->clock());
  return *backend;
}

void uninstall() {
  detail::resetModalState();
  // The clock is detached before the last reference here is released, since the clock lives inside
  // the backend.
  clocks::useClock(nullptr);
  useBackend(nullptr);
  installed().reset();
}

}  // namespace tk::headless
