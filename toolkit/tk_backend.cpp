/*
 * Holds the one backend in use and creates the renderer backend on first need, so
 * useBackend(nullptr) takes effect at the next currentBackend call.
 */
#include "tk_backend.h"

#include "tk_renderer_backend.h"

namespace tk {

namespace {
std::shared_ptr<Backend>& current() {
  static std::shared_ptr<Backend> backend;
  return backend;
}
}  // namespace

void useBackend(std::shared_ptr<Backend> backend) { current() = std::move(backend); }

// Don't keep the reference across useBackend, which may destroy the backend.
Backend& currentBackend() {
  auto& backend = current();
  if (!backend) backend = makeRendererBackend();
  return *backend;
}

void prepareWindows() { currentBackend().prepare(); }
void releaseWindows() { currentBackend().release(); }

}  // namespace tk
