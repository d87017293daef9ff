// A screen reader's view of the renderer's windows: a private accessibility
// bus (dbus-daemon with the AT-SPI configuration; it starts the registry) for
// the renderer started after it, and the AT-SPI tree of a window read with
// plain synchronous D-Bus calls, as a screen reader's queries reach it.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class AccessibilityBus {
 public:
  // Sets AT_SPI_BUS_ADDRESS for this process and what it starts from now on.
  AccessibilityBus();
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // Empty when the bus runs; else why not.
  const std::string& problem() const { return problem_; }

 private:
  std::string dir_;
  pid_t bus_ = -1;
  std::string problem_;
};

// One object of a window's tree that is not a plain container.
struct ReadNode {
  std::string role;  // "label", "text", "push button", ...
  std::string name, text, description;
  std::vector<std::string> labelledBy;  // the names of the labels
  std::map<std::string, std::string> attributes;
};

// The objects of the renderer's window named title, in tree order (for our
// windows: the controls in creation order); nullopt when no such window is
// found within timeout. Every call reads afresh, nothing cached.
std::optional<std::vector<ReadNode>> readWindow(const std::string& title, double timeoutSeconds);
