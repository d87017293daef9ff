// The shared part of the PIN-pad reader dialogs: a window that tells the
// customer to work on the reader, while its third tick, about two seconds
// after the window appeared, sends the card commands itself and ends the
// dialog with the outcome of the last exchange. The card's response stays in
// RecvBuffer.
//
// Display texts and the command fields are copied by the setters. PIN and
// NewPIN are kept as the caller's pointers (no second copy of a secret to
// wipe); they must stay valid until runModal returns. The PIN blocks built
// from them are wiped after each exchange.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "card_commands.h"
#include "card_outcome.h"
#include "dialog_layout.h"
#include "dialog_text.h"
#include "modal_dialog.h"

namespace dlg {

inline constexpr const char* kPinPadDefaultTitle = "交易訊息";
inline constexpr const char* kPinPadDefaultDeadline = "您需在60秒的時間內完成交易確認，否則交易將取消。";

class PinPadDialog : public ModalDialog {
 public:
  static constexpr int kTicksBeforeExchange = 2;

  // The command the third tick sends: one built in card access, or its
  // fields one by one (copied; nullptr or "" is absent; Data cut at 254).
  void setCommand(const CardApdu& command) { command_ = command; }
  void set_m_CLA(const char* text) { copy(command_.CLA, text); }
  void set_m_INS(const char* text) { copy(command_.INS, text); }
  void set_m_P1(const char* text) { copy(command_.P1, text); }
  void set_m_P2(const char* text) { copy(command_.P2, text); }
  void set_m_LC(const char* text) { copy(command_.Lc, text); }
  void set_m_Data(const char* text) { copy(command_.Data, text); }
  void set_m_LE(const char* text) { copy(command_.Le, text); }
  void set_ReaderType(int32_t readerType) { ReaderType = readerType; }
  void set_PIN(const char* pin) { PIN = pin; }
  void set_NewPIN(const char* pin) { NewPIN = pin; }
  void set_changePin(bool on) { changePin = on; }

  void settitleMsg(TextArg text) { titleMsg = std::move(text).take(); }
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

  const CardApdu& command() const { return command_; }

  // Runs the window and its exchanges; the outcome of the last exchange, or
  // the customer's cancel when the window ended before the exchange (the
  // renderer lost).
  CardOutcome runModal();

 protected:
  PinPadDialog() = default;

  virtual std::span<const ControlSpec> layout() const = 0;
  // The commands of the third tick.
  virtual CardOutcome exchange();

  std::string windowTitle() const override { return titleMsg.value_or(kPinPadDefaultTitle); }
  void prepare() override { timer = kTicksBeforeExchange; }
  void buildControls(tk::Window& window) override;
  void tick() override;
  // Ended before the command went out: the customer's cancel (also as the
  // window's own result, for a caller of ModalDialog::runModal).
  int32_t resultWhenRendererLost() const override;

  // VERIFY with the block of pin; 6002 without sending when the PIN does not
  // fit the block.
  static CardOutcome verifyPin(const char* pin);
  static CardOutcome verifyOnPad();
  // The caller's command, as given.
  CardOutcome transmitCommand() const;

  int32_t ReaderType = 0;
  const char* PIN = nullptr;
  const char* NewPIN = nullptr;
  bool changePin = false;
  CardApdu command_;
  CallerTexts texts_;

 private:
  template <std::size_t N>
  static void copy(FixedText<N>& field, const char* text) {
    const std::string_view given = text ? text : "";
    field.set_cut(given.substr(0, std::min<std::size_t>(given.size(), kCommandFieldLimit)));
  }
  static constexpr std::size_t kCommandFieldLimit = 254;

  std::optional<std::string> titleMsg;
  int timer = 0;
  std::optional<CardOutcome> outcome_;  // set by the exchange
};

}  // namespace dlg
