// The on-screen keypad: the customer types digits with the mouse; no timer.
// runModal: Confirmed, Cancelled or RendererLost; after Confirmed getInput
// gives the digits typed.
#pragma once

#include <string>

#include "modal_dialog.h"

class DoInputDlg : public dlg::ModalDialog {
 public:
  static constexpr int kClearTag = -2;
  // The clear key's name for a screen reader (it shows only an image).
  static constexpr const char* kClearName = "清除";

  // The digits typed so far (the whole input after runModal).
  const std::string& getInput() const { return typed_; }
  // The action of the eleven keypad buttons; the sender's tag is the key.
  void btn_1(tk::Button& sender);

  // Where digit key d sits: the same at every opening.
  static tk::Rect keyFrame(int digit);
  static std::string imageName(int digit);  // "%d_c"

 protected:
  WindowSpec windowSpec() const override { return {"DoInputDlg", 300, 350}; }
  std::string windowTitle() const override { return "輸入資料"; }
  void prepare() override { typed_.clear(); }
  void buildControls(tk::Window& window) override;
  void forgetControls() override { typedField_ = nullptr; }
  bool hasTimer() const override { return false; }

 private:
  tk::TextField* typedField_ = nullptr;
  std::string typed_;
};
