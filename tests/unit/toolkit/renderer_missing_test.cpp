#include <gtest/gtest.h>
#include <stdlib.h>

#include "tk_renderer_backend.h"
#include "toolkit.h"

// Without a renderer the dialog cannot be seen: the modal loop must come back
// as "renderer lost" at once, never wait, so the dialog ends as a cancel.
TEST(RendererMissing, TheModalLoopReportsTheRendererLost) {
  ::setenv("KELWEBATM_RENDERER", "/nonexistent/kel-webatm-dialogs", 1);
  EXPECT_EQ(tk::findRendererProgram(), "");
  tk::useBackend(tk::makeRendererBackend());
  {
    tk::Window window("transferdlg", {100, 100, 300, 250});
    window.addButton({90, 95, 50, 30}, "確認");
    int ticks = 0;
    auto timer = tk::scheduledTimer(1.0, [&](tk::Timer&) { ++ticks; });
    EXPECT_EQ(tk::runModalForWindow(window), tk::ModalResponse::RendererLost);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(timer->isValid());
    window.orderOut();
  }
  tk::useBackend(nullptr);
  ::unsetenv("KELWEBATM_RENDERER");
}
