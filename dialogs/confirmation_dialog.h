// The shared part of the confirmation dialogs (transferdlg, CheckCardEvent,
// transferaccdlg, DoApplyTACDlg): their setters, the countdown and, for the
// watching classes, the card re-insertion watch.
//
// Texts are copied by the setters. The card is watched through the presence
// query the caller hands in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "card_watch.h"
#include "dialog_layout.h"
#include "dialog_text.h"
#include "modal_dialog.h"

namespace dlg {

class ConfirmationDialog : public ModalDialog {
 public:
  static constexpr int kFirstLabelValue = 25;  // what the countdown label shows when made
  static constexpr int kCountdownTicks = 30;
  static constexpr int kFields = 8;

  void settitleMsg(TextArg text) { title_ = std::move(text).take(); }
  // Detail text n, 1 to 8; another number is ignored.
  void setFieldMsg(int n, TextArg text) { texts_.setField(n, kFields, std::move(text)); }
  void setfield1Msg(TextArg text) { setFieldMsg(1, std::move(text)); }
  void setfield2Msg(TextArg text) { setFieldMsg(2, std::move(text)); }
  void setfield3Msg(TextArg text) { setFieldMsg(3, std::move(text)); }
  void setfield4Msg(TextArg text) { setFieldMsg(4, std::move(text)); }
  void setfield5Msg(TextArg text) { setFieldMsg(5, std::move(text)); }
  void setfield6Msg(TextArg text) { setFieldMsg(6, std::move(text)); }
  void setfield7Msg(TextArg text) { setFieldMsg(7, std::move(text)); }
  void setfield8Msg(TextArg text) { setFieldMsg(8, std::move(text)); }
  void setCardPresence(CardPresence presence) { watch_.setPresence(std::move(presence)); }

  // kCardPresent when a card is in the watched reader, kCardAbsent when not.
  int32_t CheckCardInsert() { return watch_.CheckCardInsert(); }

  const CardWatch& watch() const { return watch_; }
  int countdown() const { return ticksLeft_; }

 protected:
  ConfirmationDialog() = default;

  virtual bool watchesCard() const { return true; }
  virtual std::span<const ControlSpec> layout() const = 0;
  // Called once the controls are made (focus, key handler).
  virtual void controlsBuilt(tk::Window& /*window*/) {}

  std::string windowTitle() const override { return title_.value_or(std::string()); }
  void prepare() override;
  void buildControls(tk::Window& window) override;
  void forgetControls() override { controls_ = {}; }
  // The tick of the watching classes: the countdown, then the watch.
  void tick() override;

  // One second less; at 0 the tick ends the loop with TimedOut. True then.
  bool countDown();
  void showCount();

  BuiltControls controls_;

 private:
  CallerTexts texts_;
  std::optional<std::string> title_;
  int firstCount_ = 0;  // the countdown label's first value
  int ticksLeft_ = 0;   // the ticks left of the countdown
  CardWatch watch_;
};

}  // namespace dlg
