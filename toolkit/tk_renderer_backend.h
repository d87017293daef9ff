// Production backend: windows drawn by our GTK 3 program kel-webatm-dialogs,
// a separate process talking over a socketpair (protocol in tk_protocol.h).
//
// The program is started at the first window, or ahead at prepare (a card
// session begins), and kept until release (it ends) or for the process's
// life; a dead one is started again at the next window made outside a modal
// loop.
// It is found, in this order, at $KELWEBATM_RENDERER; beside the module
// (moduleDirectory()/kel-webatm-dialogs); in the build tree, where modules
// sit one folder below the build root (moduleDirectory()/../toolkit/renderer/
// kel-webatm-dialogs).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tk_backend.h"

namespace tk {

class RendererBackend;

std::shared_ptr<RendererBackend> makeRendererBackend();

// Path the renderer program would be started from; empty if none is found.
std::string findRendererProgram();

// A control's text as the renderer drew it: its rectangle in the content
// area (y up, pixels, ink and advance together) and the font size it was
// drawn in (smaller than the control's font when the text had to shrink).
struct DrawnText {
  int control = -1;  // index in the window
  Rect text;
  double fontSize = 0;
};

class RendererBackend : public Backend {
 public:
  // Process id of the running renderer, or nullopt.
  virtual std::optional<pid_t> rendererPid() const = 0;
  // Seconds from the last show request to the renderer reporting the window
  // mapped on screen; nullopt until one was reported.
  virtual std::optional<double> lastShowLatency() const = 0;
  // Round trip to the renderer: true when it answered within timeout seconds
  // (all earlier messages have then been applied).
  virtual bool sync(double timeoutSeconds) = 0;
  // The texts of window as drawn at its next frame on screen, one per
  // control that shows text; nullopt when the renderer did not answer
  // within timeout seconds. Events that arrive meanwhile stay queued.
  virtual std::optional<std::vector<DrawnText>> drawnTexts(const Window& window, double timeoutSeconds) = 0;
  // The window whose modal loop runs, or nullptr.
  virtual const Window* modalWindow() const = 0;
};

}  // namespace tk
