/*
 * Looks at and drives an X display by running shell commands. Apart from the quoting and parsing
 * helpers, the functions here end in run(), which starts a shell and turns the result into text
 * plus a success flag. findWindow polls ourWindows until a title matches exactly, then asks
 * xwininfo for the geometry and lets field() pick the numbers out of its text. Free text from a
 * caller goes through shellQuoted before it joins a command line.
 */
#include "x_tools.h"

#include <stdio.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tk_protocol.h"

// Inside single quotes the shell expands nothing, so a quote in the text is the one character to
// treat: it closes the string, adds an escaped quote and opens it again. it's becomes 'it'\''s',
// and empty text becomes '', which is still one argument.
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
  // pclose waits for the shell and returns a wait status, not an exit code, so it has to be
  // decoded; a shell ended by a signal counts as failure. The text read so far is handed over even
  // then.
  int status = ::pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {
// stoi skips the blanks after the label and stops at the first character that is no digit. A
// missing label gives -1, a label with no number after it throws.
int field(const std::string& info, const std::string& label) {
  auto at = info.find(label);
  if (at == std::string::npos) return -1;
  return std::stoi(info.substr(at + label.size()));
}
}  // namespace

std::vector<std::pair<std::string, std::string>> ourWindows() {
  // By the WM_CLASS the renderer sets, then the title from _NET_WM_NAME
  // (UTF-8 whatever the locale): a search by name would read WM_NAME through
  // the locale's charset.
  const std::string list = "for id in $(xdotool search --onlyvisible --class " +
                           shellQuoted(std::string("^") + tk::protocol::kWindowClass + "$") +
                           "); do printf '%s\\t' \"$id\"; xdotool getwindowname \"$id\"; done";
  std::vector<std::pair<std::string, std::string>> windows;
  std::string lines;
  if (!run(list, &lines)) return windows;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    // The split is at the first tab, so tabs within a title survive; a line without one, such as
    // the rest of a title with a line break, is dropped.
    const auto tab = line.find('\t');
    if (tab != std::string::npos) windows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return windows;
}

std::optional<XWindowInfo> findWindow(const std::string& title, double timeoutSeconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // The check comes after the pass, so a timeout of zero still looks once.
  do {
    for (const auto& [id, name] : ourWindows()) {
      if (name != title) continue;
      XWindowInfo w;
      w.id = id;
      std::string info;
      // A window can close between the listing and this query; the search then simply goes on.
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
