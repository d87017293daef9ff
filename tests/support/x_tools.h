// The X tools the renderer tests look at the screen with: xdotool, xwininfo,
// imagemagick's import. Windows are found by what the renderer sets on them,
// never by what the locale makes of their titles.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct XWindowInfo {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;  // absolute, top-left origin
};

// Output of a shell command (stdout), and whether it exited 0.
bool run(const std::string& command, std::string* output = nullptr);

// The renderer's mapped windows: id and title.
std::vector<std::pair<std::string, std::string>> ourWindows();

// The renderer's mapped window whose title is exactly title, waiting up to
// timeout.
std::optional<XWindowInfo> findWindow(const std::string& title, double timeoutSeconds);

void clickAt(int x, int y);
void pressKey(const std::string& keysym);  // e.g. "Tab", "Return"
bool screenshot(const std::string& pngPath);
std::string shellQuoted(const std::string& text);  // for the shell
