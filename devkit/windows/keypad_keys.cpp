#include "keypad_keys.h"

#include <cmath>
#include <memory>

#include "DoInputDlg.h"
#include "tk_backend.h"

namespace devkit {

namespace {

// A backend that shows nothing: the dialog builds its controls on it once,
// and they are read back. No modal loop ever runs on it.
class Unseen final : public tk::Backend {
  struct NoPeer final : tk::WindowPeer {
    void titleChanged() override {}
    void controlAdded(const tk::Control&) override {}
    void controlChanged(const tk::Control&) override {}
    void focusChanged() override {}
    void shown() override {}
    void hidden() override {}
  };

 public:
  std::unique_ptr<tk::WindowPeer> makePeer(tk::Window&) override { return std::make_unique<NoPeer>(); }
  void activateApplication() override {}
  tk::ModalEvent waitForEvent(tk::Window&, std::optional<double>) override {
    tk::ModalEvent lost;
    lost.type = tk::ModalEvent::Type::RendererLost;
    return lost;
  }
};

struct OpenedKeypad : DoInputDlg {
  using DoInputDlg::buildControls;
  using DoInputDlg::windowSpec;
};

// The texts of the keypad's two answers, as the window shows them.
constexpr const char* kConfirmTitle = "確定";
constexpr const char* kCancelTitle = "取 消";

std::optional<KeypadKeys> learn() {
  tk::useBackend(std::make_shared<Unseen>());
  std::optional<KeypadKeys> keys;
  {
    OpenedKeypad dialog;
    const auto shape = dialog.windowSpec();
    tk::Window window(shape.className, {0, 0, shape.width, shape.height});
    dialog.buildControls(window);
    KeypadKeys found;
    found.width = static_cast<int>(std::lround(shape.width));
    found.height = static_cast<int>(std::lround(shape.height));
    // The tables' frames have their origin at the lower left, y up.
    auto onScreen = [&](tk::Rect r) {
      return Frame{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(shape.height - r.y - r.height)),
                   static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
    };
    std::array<bool, 10> seen{};
    bool confirm = false, cancel = false;
    for (const auto& control : window.controls()) {
      auto* button = dynamic_cast<tk::Button*>(control.get());
      if (!button) continue;
      if (button->title() == kConfirmTitle) {
        found.confirm = onScreen(button->frame());
        confirm = true;
        continue;
      }
      if (button->title() == kCancelTitle) {
        found.cancel = onScreen(button->frame());
        cancel = true;
        continue;
      }
      // A key says which digit it is by typing it.
      const auto before = dialog.getInput().size();
      button->performClick();
      const std::string& typed = dialog.getInput();
      if (typed.size() != before + 1 || typed.back() < '0' || typed.back() > '9') continue;
      const auto digit = static_cast<size_t>(typed.back() - '0');
      found.digits[digit] = onScreen(button->frame());
      seen[digit] = true;
    }
    bool all = confirm && cancel;
    for (bool s : seen) all = all && s;
    if (all) keys = found;
  }
  tk::useBackend(nullptr);
  return keys;
}

}  // namespace

const std::optional<KeypadKeys>& keypadKeys() {
  static const std::optional<KeypadKeys> keys = learn();
  return keys;
}

}  // namespace devkit
