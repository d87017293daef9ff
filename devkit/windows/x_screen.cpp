/*
 * Finds the plug-in's window by walking the X window tree and clicks through XTEST. openXScreen
 * connects, checks for the extension and hands the connection to an XScreen, which closes it when
 * destroyed. Each ourWindow call walks the tree afresh from the root, so nothing found is kept
 * between calls.
 */
#include "x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tk_protocol.h"

namespace devkit {

namespace {

// A window may go between the look and the read: such errors are no fault.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

class XScreen : public Screen {
 public:
  // Xlib's default handler ends the process on a protocol error. The handler set here is
  // process-wide, so it covers other X connections too.
  explicit XScreen(Display* display) : display_(display) { XSetErrorHandler(ignoreErrors); }
  ~XScreen() override { XCloseDisplay(display_); }
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  std::optional<ShownWindow> ourWindow() override {
    XSync(display_, False);
    return find(DefaultRootWindow(display_));
  }

  void click(int x, int y) override {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  bool ours(Window w) {
    XClassHint hint{};
    if (!XGetClassHint(display_, w, &hint)) return false;
    const bool match = hint.res_class && std::strcmp(hint.res_class, tk::protocol::kWindowClass) == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
  }

  // _NET_WM_NAME is UTF-8 whatever the locale; WM_NAME is read as it stands.
  std::string titleOf(Window w) {
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    for (Atom property : {XInternAtom(display_, "_NET_WM_NAME", False), static_cast<Atom>(XA_WM_NAME)}) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // The length 4096 counts 32-bit units, so up to 16384 bytes of title are read.
      if (XGetWindowProperty(display_, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        // count is in items of format bits, so it is the byte length only for format 8. Another
        // type or format moves on to the next property, and in the end to an empty title.
        if (format == 8 && (type == utf8 || type == XA_STRING)) return title;
      }
    }
    return {};
  }

  // Depth first: a window that is not viewable is skipped with its whole subtree, and a match is
  // returned without looking at its children.
  std::optional<ShownWindow> find(Window w) {
    XWindowAttributes a{};
    if (w != DefaultRootWindow(display_)) {
      if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return std::nullopt;
      if (ours(w)) {
        ShownWindow shown;
        shown.id = w;
        shown.title = titleOf(w);
        shown.width = a.width;
        shown.height = a.height;
        Window child = 0;
        // The attributes' x and y are relative to the parent, which may be a window manager's
        // frame, so the origin is translated to the root, where click takes its coordinates.
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &shown.x, &shown.y, &child);
        return shown;
      }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return std::nullopt;
    // Copied and freed before the recursion, so the early return in the loop leaves no list
    // unfreed.
    const std::vector<Window> list(children, children + count);
    if (children) XFree(children);
    // Top of the stack first: the modal window in front.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (auto found = find(*it)) return found;
    return std::nullopt;
  }

  Display* display_;
};

}  // namespace

std::unique_ptr<Screen> openXScreen(std::string& why) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    why = "no display (DISPLAY is not set): the plug-in's windows are on the browser's display";
    return nullptr;
  }
  // A loaded X server may refuse a connection for a moment; a customer tries again.
  Display* display = XOpenDisplay(name);
  // Up to 20 more tries with 100 ms before each, so the pauses add up to 2 seconds at most.
  for (int tries = 0; !display && tries < 20; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display = XOpenDisplay(name);
  }
  if (!display) {
    why = std::string("cannot open the display ") + name;
    return nullptr;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    why = std::string("the display ") + name + " has no XTEST extension to click with";
    return nullptr;
  }
  return std::make_unique<XScreen>(display);
}

}  // namespace devkit
