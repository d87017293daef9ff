// The shared part of the PIN-pad reader dialogs: a window that tells the
// customer to work on the reader, while its third tick, about two seconds
// after the window appeared, runs the exchange the caller handed in and ends
// the dialog with Exchanged. The dialogs know no card: what is sent, and what
// its outcome means, is the caller's.
//
// Display texts are copied by the setters.
#pragma once

#include <functional>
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
  static constexpr int kTicksBeforeExchange = 2;

  // What the third tick does. Without one the tick only ends the window.
  void setExchange(std::function<void()> exchange) { exchange_ = std::move(exchange); }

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
  void prepare() override { ticksLeft_ = kTicksBeforeExchange; }
  void buildControls(tk::Window& window) override;
  void tick() override;

  CallerTexts texts_;

 private:
  std::function<void()> exchange_;
  std::optional<std::string> title_;
  int ticksLeft_ = 0;
};

}  // namespace dlg
