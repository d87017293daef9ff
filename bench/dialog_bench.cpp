// Timing of the dialogs over a real 30-tick countdown: transferdlg with the
// renderer on $DISPLAY and the virtual card in a vpcd reader of pcscd (run
// under devkit/services/with-pcscd.sh). Prints the tick period, the time from
// runModal to the window on screen, the presence query's latency, and the
// first window of a card session with the renderer started at ConnectCard.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "card_access.h"
#include "card_context.h"
#include "goal.h"
#include "testsupport.h"
#include "tk_renderer_backend.h"
#include "toolkit.h"
#include "transferdlg.h"
#include "page_status.h"
#include "card_presence.h"

using test_support::page;

namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr int kCountLabel = 12;  // transferdlg's countdown number

// The renderer, with the times of the count label's changes and of the show.
struct Times {
  Clock::time_point start;
  std::vector<double> ticks;  // seconds after start
  double shown = -1;
};

class TimingPeer final : public tk::WindowPeer {
 public:
  TimingPeer(std::unique_ptr<tk::WindowPeer> inner, Times& times) : inner_(std::move(inner)), times_(times) {}
  void titleChanged() override { inner_->titleChanged(); }
  void controlAdded(const tk::Control& c) override {
    if (auto* f = dynamic_cast<const tk::TextField*>(&c); f && c.index() == kCountLabel) last_ = f->stringValue();
    inner_->controlAdded(c);
  }
  void controlChanged(const tk::Control& c) override {
    // The label's colour and font come as changes too: only new counts are ticks.
    if (auto* f = dynamic_cast<const tk::TextField*>(&c); f && c.index() == kCountLabel && f->stringValue() != last_) {
      last_ = f->stringValue();
      times_.ticks.push_back(secondsSince(times_.start));
    }
    inner_->controlChanged(c);
  }
  void focusChanged() override { inner_->focusChanged(); }
  void shown() override {
    times_.shown = secondsSince(times_.start);
    inner_->shown();
  }
  void hidden() override { inner_->hidden(); }

 private:
  std::unique_ptr<tk::WindowPeer> inner_;
  Times& times_;
  std::string last_;
};

class TimingBackend final : public tk::Backend {
 public:
  TimingBackend(std::shared_ptr<tk::RendererBackend> inner, Times& times) : inner_(std::move(inner)), times_(times) {}
  std::unique_ptr<tk::WindowPeer> makePeer(tk::Window& w) override {
    return std::make_unique<TimingPeer>(inner_->makePeer(w), times_);
  }
  void activateApplication() override { inner_->activateApplication(); }
  void modalStarted(tk::Window& w) override { inner_->modalStarted(w); }
  void modalEnded(tk::Window& w) override { inner_->modalEnded(w); }
  tk::ModalEvent waitForEvent(tk::Window& w, std::optional<double> deadline) override {
    return inner_->waitForEvent(w, deadline);
  }

 private:
  std::shared_ptr<tk::RendererBackend> inner_;
  Times& times_;
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1) + 0.5)))];
}

// Resident memory of a process, in kB (0 if unknown).
long residentKb(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// Show to mapped of one plain window of the transfer's size on backend.
double firstWindowMs(const std::shared_ptr<tk::RendererBackend>& backend) {
  tk::Window window("transferdlg", {100, 100, 300, 250});
  window.setTitle("轉出資料確認");
  window.addLabelField({20, 220, 170, 20}, "轉出帳號");
  window.addValueField({120, 220, 170, 20}, "0050123456789012");
  window.addButton({160, 95, 50, 30}, "取消");
  auto done = tk::scheduledTimer(0.002, [&](tk::Timer& t) {
    if (!backend->lastShowLatency()) return;
    t.invalidate();
    tk::stopModal();
  });
  auto limit = tk::scheduledTimer(10, [](tk::Timer&) { tk::abortModal(); }, false);
  tk::runModalForWindow(window);
  limit->invalidate();
  window.orderOut();
  return backend->lastShowLatency().value_or(10) * 1000.0;
}

// The first window of a card session, with the renderer started cold at that
// window and started ahead at ConnectCard (prepareWindows), and what the
// renderer started ahead costs, with the renderer in its sandbox or (for
// the comparison, KELWEBATM_SANDBOX=off, which the renderer reads as it
// starts) without. Returns the median first window started ahead, in ms.
double firstWindowFigures(bool sandboxed) {
  if (sandboxed)
    ::unsetenv("KELWEBATM_SANDBOX");
  else
    ::setenv("KELWEBATM_SANDBOX", "off", 1);
  const char* how = sandboxed ? "in its sandbox" : "without the sandbox";
  constexpr int kRuns = 7;
  std::vector<double> cold, ahead, startup;
  std::vector<double> kb;
  for (int i = 0; i < kRuns; ++i) {
    auto backend = tk::makeRendererBackend();
    tk::useBackend(backend);
    cold.push_back(firstWindowMs(backend));
    tk::useBackend(nullptr);
  }
  for (int i = 0; i < kRuns; ++i) {
    auto backend = tk::makeRendererBackend();
    tk::useBackend(backend);
    const auto t0 = Clock::now();
    tk::prepareWindows();  // what ConnectCard does
    if (!backend->sync(10)) return 1e9;
    startup.push_back(secondsSince(t0) * 1000.0);
    if (auto pid = backend->rendererPid()) kb.push_back(static_cast<double>(residentKb(*pid)));
    ahead.push_back(firstWindowMs(backend));
    tk::releaseWindows();  // what DisconnectCard does
    tk::useBackend(nullptr);
  }
  const double median = percentile(ahead, 0.5);
  std::printf("first window of a card session, runModal to on screen (median of %d), renderer %s: %.1f ms with "
              "the renderer started at ConnectCard; %.1f ms when it starts at the window\n",
              kRuns, how, median, percentile(cold, 0.5));
  std::printf("the renderer %s started at ConnectCard: ready %.1f ms after it (median), %.1f MB resident while the "
              "session lasts; ended at DisconnectCard\n",
              how, percentile(startup, 0.5), kb.empty() ? 0.0 : percentile(kb, 0.5) / 1024.0);
  ::unsetenv("KELWEBATM_SANDBOX");
  return median;
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "dialog_bench: DISPLAY is not set (run Xvfb)\n");
    return 2;
  }
  ::setenv("KELWEBATM_RENDERER", DLG_RENDERER, 0);
  if (!vcard::testsupport::readerListed(vcard::testsupport::kReader0)) {
    std::fprintf(stderr, "dialog_bench: no vpcd reader: run under devkit/services/with-pcscd.sh\n");
    return 2;
  }
  vcard::testsupport::TestCard card("default");
  if (!card.insert()) return 2;
  int64_t status = page(card_ConnectDriver());
  if (status != 0) return 2;
  cardContext.ReaderName.set(vcard::testsupport::kReader0);

  const double firstWindow = firstWindowFigures(true);
  const double unsandboxed = firstWindowFigures(false);
  std::printf("first window, the sandbox's cost: %.1f ms in it against %.1f ms without (%.3fx)\n", firstWindow,
              unsandboxed, firstWindow / unsandboxed);

  transferdlg dialog;
  dialog.settitleMsg("轉出資料確認");
  dialog.setFieldMsg(1, "轉出帳號");
  dialog.setFieldMsg(2, "0050123456789012");
  dialog.setCardPresence(test_support::presenceIn(cardContext.ReaderName.c_str()));

  // Presence query through pcscd.
  std::vector<double> query;
  for (int i = 0; i < 2000; ++i) {
    const auto t0 = Clock::now();
    if (dialog.CheckCardInsert() != 0) return 2;
    query.push_back(secondsSince(t0) * 1000.0);
  }

  Times times;
  auto renderer = tk::makeRendererBackend();
  tk::useBackend(std::make_shared<TimingBackend>(renderer, times));
  times.start = Clock::now();
  const dlg::Result result = dialog.runModal();
  const double total = secondsSince(times.start);
  const auto showLatency = renderer->lastShowLatency();
  tk::useBackend(nullptr);
  (void)card_DisconnectDriver();

  std::printf("transferdlg countdown: %s after %.3f s (ticks recorded: %zu)\n",
              result == dlg::Result::TimedOut ? "timed out" : "ended otherwise", total, times.ticks.size());
  if (times.ticks.size() < 2) return 2;
  std::vector<double> periods;
  for (size_t i = 1; i < times.ticks.size(); ++i) periods.push_back(times.ticks[i] - times.ticks[i - 1]);
  double worst = 0;
  for (double p : periods) worst = std::max(worst, std::fabs(p - 1.0));
  std::printf("tick period: min %.4f s, median %.4f s, max %.4f s\n",
              *std::min_element(periods.begin(), periods.end()), percentile(periods, 0.5),
              *std::max_element(periods.begin(), periods.end()));
  std::printf("window on screen: show asked %.1f ms after runModal; renderer mapped it %.1f ms later: %.1f ms in all\n",
              times.shown * 1000.0, showLatency.value_or(-1) * 1000.0,
              (times.shown + showLatency.value_or(0)) * 1000.0);
  std::printf("presence query through pcscd (%zu runs): median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              query.size(), percentile(query, 0.5), percentile(query, 0.99),
              *std::max_element(query.begin(), query.end()));
  bench::Goals goals;
  goals.under("worst tick's deviation from 1 s", worst * 1000.0, 50, " ms");
  goals.under("presence query, p99", percentile(query, 0.99), 5, " ms");
  goals.under("first window of a card session, renderer started at ConnectCard (median)", firstWindow, 60, " ms");
  return goals.exitStatus();
}
