// What every dialog class shares: the runModal skeleton, the 1-second timer,
// and the ways a modal loop ends. A class gives its window, its controls and
// its tick.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit.h"

namespace dlg {

// Results of runModal (PIN-pad dialogs return the status of their exchange).
inline constexpr int32_t kConfirmed = 1;
inline constexpr int32_t kCancelled = 2;
inline constexpr int32_t kTimedOut = 3;
inline constexpr int32_t kNoCard = 4;

class ModalDialog {
 public:
  virtual ~ModalDialog();
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  // Builds a new window, runs its modal loop, hides the window and returns
  // the result. May be called again on the same object; every run starts
  // afresh, only the result keeps its old value until the new run sets it.
  int32_t runModal();

  // The confirm and cancel buttons' actions: stop the timer, end the modal
  // loop normally, result 1 or 2.
  void btn_ok();
  void btn_nook();
  // One tick of the 1-second timer.
  void checkThem();

  int32_t retcode() const { return retcode_; }

 protected:
  struct WindowSpec {
    const char* className;
    double width;
    double height;
  };

  ModalDialog() = default;

  virtual WindowSpec windowSpec() const = 0;
  virtual std::string windowTitle() const = 0;
  // Before the window is made: the counters, the watch's first reading.
  virtual void prepare() {}
  virtual void buildControls(tk::Window& window) = 0;
  // After the modal loop: forget the controls of the gone window.
  virtual void forgetControls() {}
  virtual bool hasTimer() const { return true; }
  virtual void tick() {}
  // What a dialog whose window can no longer be shown returns: a cancel, so
  // that nothing is signed.
  virtual int32_t resultWhenRendererLost() const { return kCancelled; }

  // The two ways a modal loop ends (exactly one of them ends each loop).
  void endFromButton(int32_t result);
  void endFromTick(int32_t result);
  // A normal end asked for before the loop runs: the loop then ends at once.
  void endBeforeLoop(int32_t result);

  tk::Window* window() const { return window_; }

 private:
  void stopTimer();

  int32_t retcode_ = 0;
  std::shared_ptr<tk::Timer> timer5_;  // the 1-second timer of the modal loop
  tk::Window* window_ = nullptr;
};

}  // namespace dlg
