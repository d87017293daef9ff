// What every dialog class shares: the runModal skeleton, the 1-second timer,
// and the ways a modal loop ends. A class gives its window, its controls and
// its tick.
#pragma once

#include <memory>
#include <string>

#include "dialog_result.h"
#include "toolkit.h"

namespace dlg {

class ModalDialog {
 public:
  virtual ~ModalDialog();
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  // Builds a new window, runs its modal loop, hides the window and returns
  // the result. May be called again on the same object; every run starts
  // afresh, only the result keeps its old value until the new run sets it.
  // A window the renderer could not show, or lost, ends as RendererLost.
  Result runModal();

  // The confirm and cancel buttons' actions: stop the timer, end the modal
  // loop normally, Confirmed or Cancelled.
  void btn_ok();
  void btn_nook();
  // One tick of the 1-second timer.
  void checkThem();

  Result retcode() const { return retcode_; }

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

  // The two ways a modal loop ends (exactly one of them ends each loop).
  void endFromButton(Result result);
  void endFromTick(Result result);
  // A normal end asked for before the loop runs: the loop then ends at once.
  void endBeforeLoop(Result result);

  // runModal in two halves, for a window that stays up after its loop: the
  // window built and its loop run (the window is left as the loop left it),
  // then the window hidden and forgotten. closeWindow without a window does nothing.
  Result openAndRun();
  void closeWindow();

  tk::Window* window() const { return window_.get(); }

 private:
  void stopTimer();

  Result retcode_ = Result::Cancelled;    // before any run: nothing was confirmed
  std::shared_ptr<tk::Timer> tickTimer_;  // the 1-second timer of the modal loop
  std::unique_ptr<tk::Window> window_;
};

}  // namespace dlg
