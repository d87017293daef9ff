#include "x_tools.h"

#include <stdio.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <thread>

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool run(const std::string& command, std::string* output) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  int status = ::pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {
int field(const std::string& info, const std::string& label) {
  auto at = info.find(label);
  if (at == std::string::npos) return -1;
  return std::stoi(info.substr(at + label.size()));
}
}  // namespace

std::optional<XWindowInfo> findWindow(const std::string& title, double timeoutSeconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // xdotool takes a regular expression; the titles we look for are plain.
  const std::string search = "xdotool search --onlyvisible --name " + shellQuoted("^" + title + "$");
  do {
    std::string ids;
    if (run(search, &ids) && !ids.empty()) {
      std::istringstream first(ids);
      XWindowInfo w;
      first >> w.id;
      std::string info;
      if (run("xwininfo -id " + w.id, &info)) {
        w.x = field(info, "Absolute upper-left X:");
        w.y = field(info, "Absolute upper-left Y:");
        w.width = field(info, "Width:");
        w.height = field(info, "Height:");
        return w;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

void clickAt(int x, int y) {
  run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void pressKey(const std::string& keysym) { run("xdotool key " + shellQuoted(keysym)); }

bool screenshot(const std::string& pngPath) { return run("import -window root " + shellQuoted(pngPath)); }
