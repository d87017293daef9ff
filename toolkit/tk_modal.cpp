/*
 * Runs one window's modal loop: it waits for an event from the backend, hands it to a timer,
 * button or key handler, and looks after each one whether an end was requested. Handlers end the
 * loop by setting a response in g_modal rather than by unwinding. That state is one plain global
 * without a lock, so these calls belong on one thread.
 */
#include "tk_modal.h"

#include <optional>
#include <stdexcept>

#include "tk_backend.h"
#include "clock.h"
#include "tk_modal_reset.h"
#include "tk_timer_registry.h"

namespace tk {

namespace {
struct ModalState {
  bool running = false;
  std::optional<ModalResponse> end;          // asked for in the running loop
  std::optional<ModalResponse> beforeLoop;   // asked for while no loop ran
};
ModalState g_modal;

void requestEnd(ModalResponse response) {
  // The first request wins: exactly one path ends a loop.
  auto& slot = g_modal.running ? g_modal.end : g_modal.beforeLoop;
  if (!slot) slot = response;
}
}  // namespace

void stopModal() { requestEnd(ModalResponse::Stopped); }
void abortModal() { requestEnd(ModalResponse::Aborted); }
bool isModalRunning() { return g_modal.running; }

void detail::resetModalState() {
  // A running loop keeps its state; only a request waiting for the next loop is dropped.
  if (!g_modal.running) g_modal.beforeLoop.reset();
  detail::invalidateAllTimers();
}
void activateApplication() { currentBackend().activateApplication(); }

ModalResponse runModalForWindow(Window& window) {
  if (g_modal.running) throw std::logic_error("tk::runModalForWindow: modal loops do not nest");
  // Declared after the nesting check, so a refused nested call leaves the outer loop's timers
  // alone. It also covers the early return below.
  struct Cleanup {
    ~Cleanup() { detail::invalidateAllTimers(); }
  } invalidateTimersOnReturn;

  if (g_modal.beforeLoop) {
    ModalResponse response = *g_modal.beforeLoop;
    g_modal.beforeLoop.reset();
    return response;
  }

  Backend& backend = currentBackend();
  g_modal.running = true;
  g_modal.end.reset();
  // Set up before modalStarted so that an exception from the backend or a handler still clears
  // running. It is destroyed before the timer cleanup.
  struct EndLoop {
    Backend& backend;
    Window& window;
    ~EndLoop() {
      g_modal.running = false;
      backend.modalEnded(window);
    }
  } endLoop{backend, window};

  backend.modalStarted(window);
  window.showInFront();
  while (!g_modal.end) {
    ModalEvent event = backend.waitForEvent(window, detail::nextTimerDeadline());
    switch (event.type) {
      case ModalEvent::Type::Deadline:
        // The predicate reports an end requested by one tick's handler while further timers are
        // due.
        detail::fireDueTimers(clocks::currentClock().now(), [] { return g_modal.end.has_value(); });
        break;
      case ModalEvent::Type::ButtonPress:
        // An index that does not lead to a button is ignored.
        if (auto* button = dynamic_cast<Button*>(window.controlAt(event.controlIndex))) button->performClick();
        break;
      case ModalEvent::Type::KeyDown:
        window.deliverKey(event.key);
        break;
      case ModalEvent::Type::Callback:
        if (event.callback) event.callback();
        break;
      case ModalEvent::Type::RendererLost:
        requestEnd(ModalResponse::RendererLost);
        break;
    }
  }
  ModalResponse response = *g_modal.end;
  g_modal.end.reset();
  return response;
}

}  // namespace tk
