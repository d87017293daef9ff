// kel-webatm-dialogs: draws the plug-in's windows and reports presses and
// keys. All dialog logic stays in the plug-in; this program only draws.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialog_window.h"
#include "link.h"
#include "program_rules.h"
#include "sandbox.h"
#include "style.h"
#include "tk_protocol.h"
#include "window_names.h"

namespace {

using Message = std::vector<std::string>;
using tk::protocol::toInt;
using tk::protocol::toNumber;

class Renderer {
 public:
  explicit Renderer(int fd)
      : link_(fd, [this](const Message& m) { handle(m); }, [] { gtk_main_quit(); }) {
    link_.send({"hello", std::to_string(tk::protocol::kVersion)});
  }

 private:
  DialogWindow* find(const std::string& id) {
    auto it = windows_.find(toInt(id));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  void handle(const Message& m) {
    const std::string& verb = m[0];
    if (verb == "ping" && m.size() >= 2) {
      link_.send({"pong", m[1]});
      return;
    }
    if (verb == "activate") {
      for (auto& [id, w] : windows_) w->present();
      return;
    }
    if (m.size() < 2) return;
    if (verb == "window" && m.size() >= 6) {
      int id = toInt(m[1]);
      DialogWindow::Callbacks callbacks;
      callbacks.pressed = [this, id](int c) { link_.send({"press", std::to_string(id), std::to_string(c)}); };
      callbacks.key = [this, id](int code, const std::string& text) {
        link_.send({"key", std::to_string(id), std::to_string(code), text});
      };
      callbacks.mapped = [this, id] { link_.send({"mapped", std::to_string(id)}); };
      windows_[id] = std::make_unique<DialogWindow>(toNumber(m[2]), toNumber(m[3]), toNumber(m[4]), toNumber(m[5]),
                                                    std::move(callbacks));
      return;
    }
    if (verb == "destroy") {
      windows_.erase(toInt(m[1]));
      return;
    }
    DialogWindow* w = find(m[1]);
    if (verb == "measure" && m.size() >= 3) {
      auto reply = [this, id = m[1], n = m[2]](const std::vector<DrawnText>& texts) {
        Message extents{"extents", id, n};
        for (const DrawnText& t : texts) {
          for (int v : {t.control, t.x, t.y, t.width, t.height}) extents.push_back(std::to_string(v));
          extents.push_back(tk::protocol::number(t.size));
        }
        link_.send(extents);
      };
      if (w)
        w->measure(std::move(reply));
      else
        reply({});
      return;
    }
    if (!w) return;
    if (verb == "title" && m.size() >= 3) {
      w->setTitle(m[2]);
    } else if (verb == "add" && m.size() >= 8) {
      w->addControl(toInt(m[2]), m[3], toNumber(m[4]), toNumber(m[5]), toNumber(m[6]), toNumber(m[7]));
    } else if (verb == "set" && m.size() >= 9) {
      ControlState s;
      s.text = m[3];
      s.font = m[4];
      s.size = toNumber(m[5]);
      s.color = m[6];
      s.enabled = m[7] == "1";
      s.image = m[8];
      if (m.size() >= 12) {
        s.name = m[9];
        s.label = toInt(m[10]);
        s.live = m[11] == "1";
      }
      w->setState(toInt(m[2]), s);
    } else if (verb == "focus" && m.size() >= 3) {
      w->setFocus(toInt(m[2]));
    } else if (verb == "show") {
      w->show();
    } else if (verb == "hide") {
      w->hide();
    }
  }

  Link link_;
  std::map<int, std::unique_ptr<DialogWindow>> windows_;
};

// A display that is there can still refuse a connection for a moment (a busy
// X server): try again for a while before the dialog has to end as a cancel.
bool openDisplay(int* argc, char*** argv) {
  const char* display = std::getenv("DISPLAY");
  const bool expectDisplay = display && *display;
  for (int attempt = 0;; ++attempt) {
    if (gtk_init_check(argc, argv)) return true;
    if (!expectDisplay || attempt >= 10) return false;
    g_usleep(200 * 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int fd = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--fd") == 0) fd = std::atoi(argv[i + 1]);
  setProgramName();
  if (!openDisplay(&argc, &argv)) {
    std::fprintf(stderr, "kel-webatm-dialogs: cannot open the display\n");
    return 2;
  }
  setProgramClass();
  installDefaultStyle();
  // The display is open: from here on a message can make it read only what
  // drawing needs.
  sandbox::report("kel-webatm-dialogs", sandbox::enter(sandbox::rendererRules()));
  Renderer renderer(fd);
  gtk_main();
  return 0;
}
