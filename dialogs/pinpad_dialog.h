// The shared part of the PIN-pad reader dialogs: a window that tells the
// customer to work on the reader. show() returns Shown once the window has
// been up for two seconds (its third tick), and leaves it up while the caller
// talks to the card; close() takes it down. The dialogs know no card: what is
// sent while the window is up, and what it means, is the caller's.
//
// Display texts are copied by the setters.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "dialog_layout.h"
#include "dialog_text.h"
#include "modal_dialog.h"

namespace dlg {

inline constexpr const char* kPinPadDefaultTitle = "交易訊息";
inline constexpr const char* kPinPadDefaultDeadline = "您需在60秒的時間內完成交易確認，否則交易將取消。";

class PinPadDialog : public ModalDialog {
 public:
  static constexpr int kTicksBeforeShown = 2;

  // Shown: the window is up and has been drawn for kTicksBeforeShown
  // ticks. Any other result (RendererLost): it is gone, and nothing may be
  // sent on its account.
  Result show();
  // Takes the window show left up down.
  void close() { closeWindow(); }

  void settitleMsg(TextArg text) { title_ = std::move(text).take(); }
  // Text n, 1 to 12; another number is ignored.
  void setFieldMsg(int n, TextArg text) { texts_.setField(n, CallerTexts::kFields, std::move(text)); }
  void setfield1Msg(TextArg text) { setFieldMsg(1, std::move(text)); }
  void setfield2Msg(TextArg text) { setFieldMsg(2, std::move(text)); }
  void setfield3Msg(TextArg text) { setFieldMsg(3, std::move(text)); }
  void setfield4Msg(TextArg text) { setFieldMsg(4, std::move(text)); }
  void setfield5Msg(TextArg text) { setFieldMsg(5, std::move(text)); }
  void setfield6Msg(TextArg text) { setFieldMsg(6, std::move(text)); }
  void setfield7Msg(TextArg text) { setFieldMsg(7, std::move(text)); }
  void setfield8Msg(TextArg text) { setFieldMsg(8, std::move(text)); }
  void setfield9Msg(TextArg text) { setFieldMsg(9, std::move(text)); }
  void setfield10Msg(TextArg text) { setFieldMsg(10, std::move(text)); }
  void setfield11Msg(TextArg text) { setFieldMsg(11, std::move(text)); }
  void setfield12Msg(TextArg text) { setFieldMsg(12, std::move(text)); }

 protected:
  PinPadDialog() = default;

  virtual std::span<const ControlSpec> layout() const = 0;

  std::string windowTitle() const override { return title_.value_or(kPinPadDefaultTitle); }
  void prepare() override { ticksBeforeShown_ = kTicksBeforeShown; }
  void buildControls(tk::Window& window) override;
  void tick() override;

  CallerTexts texts_;

 private:
  std::optional<std::string> title_;  // the caller's title, if it gave one
  int ticksBeforeShown_ = 0;  // ticks still to come before the window counts as shown
};

}  // namespace dlg
