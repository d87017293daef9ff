// Production backend: windows drawn by our GTK 3 program kel-webatm-dialogs,
// a separate process talking over a socketpair (protocol in tk_protocol.h).
//
// The program is started at the first window and kept for the process's life;
// a dead one is started again at the next window made outside a modal loop.
// It is found, in this order, at $KELWEBATM_RENDERER; beside the module
// (moduleDirectory()/kel-webatm-dialogs); in the build tree, where modules
// sit one folder below the build root (moduleDirectory()/../toolkit/renderer/
// kel-webatm-dialogs).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "tk_backend.h"

namespace tk {

class RendererBackend;

std::shared_ptr<RendererBackend> makeRendererBackend();

// Path the renderer program would be started from; empty if none is found.
std::string findRendererProgram();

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
};

}  // namespace tk
