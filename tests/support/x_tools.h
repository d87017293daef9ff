// The X tools the renderer tests look at the screen with: xdotool, xwininfo,
// imagemagick's import.
#pragma once

#include <optional>
#include <string>

struct XWindowInfo {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;  // absolute, top-left origin
};

// Output of a shell command (stdout), and whether it exited 0.
bool run(const std::string& command, std::string* output = nullptr);

// The mapped window whose name is exactly title, waiting up to timeout.
std::optional<XWindowInfo> findWindow(const std::string& title, double timeoutSeconds);

void clickAt(int x, int y);
void pressKey(const std::string& keysym);  // e.g. "Tab", "Return"
bool screenshot(const std::string& pngPath);
std::string shellQuoted(const std::string& text);  // for the shell
