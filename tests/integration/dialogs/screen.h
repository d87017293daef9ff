// The renderer tier's view of the screen: a dialog found by its title, a
// picture of it, and clicks at a control's frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "tk_renderer_backend.h"
#include "toolkit.h"
#include "x_tools.h"

inline const std::string kOutputDir = DLG_TEST_OUTPUT_DIR;

// Screen point (top-left origin) at the centre of a frame of the content area.
inline std::pair<int, int> centreOf(const XWindowInfo& w, double contentHeight, const tk::Rect& frame) {
  return {w.x + static_cast<int>(frame.x + frame.width / 2),
          w.y + static_cast<int>(contentHeight - frame.y - frame.height / 2)};
}

inline void clickFrame(const XWindowInfo& w, double contentHeight, const tk::Rect& frame) {
  auto [x, y] = centreOf(w, contentHeight, frame);
  clickAt(x, y);
}

inline bool windowPicture(const XWindowInfo& w, const std::string& name) {
  return run("import -window " + w.id + " " + shellQuoted(kOutputDir + "/" + name + ".png"));
}

// The renderer on $DISPLAY, one modal loop on this thread, the customer on another.
class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: these tests need an X display (Xvfb)";
    ::setenv("KELWEBATM_RENDERER", DLG_RENDERER, 0);
    ::setenv("KELWEBATM_RESOURCES", DLG_RESOURCES, 0);
    if (tk::findRendererProgram().empty()) GTEST_SKIP() << "the renderer program kel-webatm-dialogs is not found";
    backend = tk::makeRendererBackend();
    tk::useBackend(backend);
  }
  void TearDown() override {
    if (customer.joinable()) customer.join();
    tk::useBackend(nullptr);
  }
  template <class F>
  void asCustomer(F f) {
    customer = std::thread(f);
  }

  std::shared_ptr<tk::RendererBackend> backend;
  std::thread customer;
};
