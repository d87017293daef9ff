// Confirmation of the transfer-account-data transaction with an ordinary
// reader: transferdlg's details and card re-insertion, no countdown label,
// and the keyboard: Tab moves between confirm and cancel, Return presses the
// one chosen (confirm only once enabled). Focus starts on cancel.
// runModal: Confirmed, Cancelled, TimedOut, NoCard at opening, or RendererLost.
#pragma once

#include "confirmation_dialog.h"

class transferaccdlg : public dlg::ConfirmationDialog {
 public:
  static constexpr int kOnConfirm = 1;
  static constexpr int kOnCancel = 2;

  // The calling operation brings the application to the front, once, before
  // it creates this dialog.
  static void activateApplication() { tk::activateApplication(); }

  void keyDown(const tk::KeyEvent& key);
  int keyboardChoice() const { return keyboardChoice_; }

 protected:
  WindowSpec windowSpec() const override { return {"transferaccdlg", 300, 250}; }
  std::span<const dlg::ControlSpec> layout() const override;
  void prepare() override;
  void controlsBuilt(tk::Window& window) override;

 private:
  int keyboardChoice_ = kOnCancel;
};
