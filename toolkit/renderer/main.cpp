// kel-webatm-dialogs: draws the plug-in's windows and reports presses and
// keys. All dialog logic stays in the plug-in; this program only draws.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_window.h"
#include "link.h"
#include "log.h"
#include "program_rules.h"
#include "sandbox.h"
#include "style.h"
#include "tk_protocol.h"
#include "window_names.h"

namespace {

using Message = std::vector<std::string>;
using tk::protocol::toInt;
using tk::protocol::toNumber;

// Owns the socket link and the windows, keyed by the plug-in's ids. Messages enter through handle
// and become calls on a DialogWindow; presses, keys and measurements go back through link_.
class Renderer {
 public:
  explicit Renderer(int fd)
      : link_(fd, [this](const Message& m) { handle(m); }, [] { gtk_main_quit(); }) {
    // Sent from the constructor, so Hello goes out ahead of the replies and window events that
    // gtk_main brings.
    link_.send(tk::protocol::message(tk::protocol::Verb::Hello, {std::to_string(tk::protocol::kVersion)}));
  }

 private:
  DialogWindow* find(const std::string& id) {
    auto it = windows_.find(toInt(id));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  void handle(const Message& m) {
    namespace f = tk::protocol::field;
    using tk::protocol::Verb;
    using tk::protocol::message;
    const std::optional<Verb> verb = tk::protocol::verbOf(m);
    if (!verb) return;
    // Verbs handled in this switch need no existing window, or answer for a missing one
    // themselves, and return; the others break out to the lookup below.
    switch (*verb) {
      case Verb::Ping: link_.send(message(Verb::Pong, {m[f::kNumber]})); return;
      case Verb::Activate:
        for (auto& [id, w] : windows_) w->present();
        return;
      case Verb::Window: {
        const int id = toInt(m[f::kWindow]);
        DialogWindow::Callbacks callbacks;
        // The callbacks hold the id by value, because they run after this message is gone.
        callbacks.pressed = [this, id](int c) { link_.send(message(Verb::Press, {std::to_string(id), std::to_string(c)})); };
        callbacks.key = [this, id](int code, const std::string& text) {
          link_.send(message(Verb::Key, {std::to_string(id), std::to_string(code), text}));
        };
        callbacks.mapped = [this, id] { link_.send(message(Verb::Mapped, {std::to_string(id)})); };
        // If the id is already in use, the assignment destroys the old window.
        windows_[id] = std::make_unique<DialogWindow>(toNumber(m[f::window::kX]), toNumber(m[f::window::kY]),
                                                      toNumber(m[f::window::kWidth]), toNumber(m[f::window::kHeight]),
                                                      std::move(callbacks));
        return;
      }
      case Verb::Destroy: windows_.erase(toInt(m[f::kWindow])); return;
      case Verb::Measure: {
        // May run only after the window's next frame, so the id and sequence are copied out of m.
        // Each text adds six fields: two texts make twelve after the id and sequence.
        auto reply = [this, id = m[f::kWindow], n = m[f::kSequence]](const std::vector<DrawnText>& texts) {
          Message extents = message(Verb::Extents, {id, n});
          for (const DrawnText& t : texts) {
            for (int v : {t.control, t.x, t.y, t.width, t.height}) extents.push_back(std::to_string(v));
            extents.push_back(tk::protocol::number(t.size));
          }
          link_.send(extents);
        };
        // An unknown window still gets an Extents reply, with no texts, so the request does not go
        // unanswered.
        if (DialogWindow* w = find(m[f::kWindow]))
          w->measure(std::move(reply));
        else
          reply({});
        return;
      }
      default: break;
    }
    DialogWindow* w = find(m[f::kWindow]);
    // A message for a window already destroyed, or never made, is dropped here.
    if (!w) return;
    switch (*verb) {
      case Verb::Title: w->setTitle(m[f::title::kText]); break;
      case Verb::Add:
        w->addControl(toInt(m[f::kControl]), m[f::add::kKind], toNumber(m[f::add::kX]), toNumber(m[f::add::kY]),
                      toNumber(m[f::add::kWidth]), toNumber(m[f::add::kHeight]));
        break;
      case Verb::Set: {
        ControlState s;
        s.text = m[f::set::kText];
        s.font = m[f::set::kFont];
        s.size = toNumber(m[f::set::kSize]);
        s.color = m[f::set::kColor];
        s.enabled = m[f::set::kEnabled] == "1";
        s.image = m[f::set::kImage];
        // A shorter message keeps ControlState's defaults: no name, label -1, not live.
        if (m.size() > f::set::kLive) {  // the screen-reader fields (protocol 3)
          s.name = m[f::set::kName];
          s.label = toInt(m[f::set::kLabel]);
          s.live = m[f::set::kLive] == "1";
        }
        w->setState(toInt(m[f::kControl]), s);
        break;
      }
      case Verb::Focus: w->setFocus(toInt(m[f::kControl])); break;
      case Verb::Show: w->show(); break;
      case Verb::Hide: w->hide(); break;
      default: break;  // not the renderer's to take
    }
  }

  // Declared before windows_ and so destroyed after it: the windows' callbacks use link_ and must
  // not outlive it.
  Link link_;
  std::map<int, std::unique_ptr<DialogWindow>> windows_;
};

// A display that is there can still refuse a connection for a moment (a busy
// X server): try again for a while before the dialog has to end as a cancel.
bool openDisplay(int* argc, char*** argv) {
  const char* display = std::getenv("DISPLAY");
  // Without a DISPLAY value the first failure is final.
  const bool expectDisplay = display && *display;
  // Attempts 0 to 10 make eleven tries with ten pauses of 0.2 s, about two seconds of waiting in
  // all.
  for (int attempt = 0;; ++attempt) {
    if (gtk_init_check(argc, argv)) return true;
    if (!expectDisplay || attempt >= 10) return false;
    g_usleep(200 * 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int fd = 3;
  // The bound i + 1 < argc ignores a trailing --fd without a number, which leaves 3; of several,
  // the last wins.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--fd") == 0) fd = std::atoi(argv[i + 1]);
  setProgramName();
  logs::setProgram("kel-webatm-dialogs");
  if (!openDisplay(&argc, &argv)) {
    logs::error("cannot open the display");
    return 2;
  }
  setProgramClass();
  installDefaultStyle();
  // The display is open: from here on a message can make it read only what
  // drawing needs.
  sandbox::report(sandbox::enter(sandbox::rendererRules()));
  // Lives on main's stack until the link's close handler calls gtk_main_quit and gtk_main returns.
  Renderer renderer(fd);
  gtk_main();
  return 0;
}
