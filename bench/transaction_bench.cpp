// What the card layer adds to a transaction, through pcscd, vpcd and the
// virtual card. Run under devkit/services/with-pcscd.sh (and an X display for
// the second part).
//
// 1. Reader type 3, every transaction that has a PIN-pad window: the window
//    must let two ticks pass before it sends VERIFY and the TAC command (the
//    mandated wait, on the headless toolkit's virtual clock here), and the
//    card time is what the call takes on real time. The card time is set
//    beside the same APDUs sent raw with SCardTransmit on the same
//    connection, interleaved; the card layer should add under 5%.
// 2. Reader type 1 with the renderer on $DISPLAY: the card pulled out and
//    put back, confirm clicked with xdotool; the time from the press to the
//    method's return, against the one second the confirmation loop must
//    wait: target under 1.1 s.
//
//   transaction_bench [ROUNDS [pinpad|confirm]]   ROUNDS of part 1 (default 200); one part only
#include <PCSC/winscard.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bank_side.h"
#include "transaction_inputs.h"
#include "card_access.h"
#include "card_context.h"
#include "card_operations.h"
#include "card_pin.h"
#include "card_properties.h"
#include "card_transactions.h"
#include "goal.h"
#include "settings.h"
#include "testsupport.h"
#include "tk_headless.h"
#include "tk_renderer_backend.h"
#include "toolkit.h"
#include "x_tools.h"
#include "page_status.h"

using test_support::page;

namespace {

using Clock = std::chrono::steady_clock;
using vcard::testsupport::kReader0;
using Operation = std::function<CardOutcome(const char*)>;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

const char* const kHead = "KEL";
const char* const kPin = "1234";

bool check(int64_t status, const char* what) {
  if (status == 0) return true;
  std::fprintf(stderr, "transaction_bench: %s: status %lld, %s\n", what, static_cast<long long>(status),
               cardContext.strError.c_str());
  return false;
}

// Settings shared with the bank side below, and the transaction's inputs.
bool prepareSession() {
  static conf::Settings settings;
  settings.allow_domain = "bank.example";
  settings.key_pool = bank_side::pool();
  settings.session_key_head = kHead;
  conf::useSettings(&settings);
  const int indexes[16] = {7, 990, 17, 123, 456, 789, 321, 654, 987, 111, 222, 333, 444, 555, 666, 777};
  const bank_side::Session s = bank_side::makeSession(indexes, kHead, "BENCH-SESSION");
  card_put_nono(s.nono.c_str());
  card_put_SessionKey(s.encryptedKey.c_str());
  test_support::setInputs(test_support::TransferInputs{});
  return true;
}

bool connect() {
  int64_t status = page(card_ConnectDriver());
  if (!check(status, "ConnectDriver")) return false;
  cardContext.ReaderName.set(kReader0);
  status = page(card_ConnectCard());
  return check(status, "ConnectCard");
}

// The APDUs again, raw, on the card layer's own connection; seconds.
double sendRaw(const std::vector<vcard::Bytes>& apdus) {
  SCARD_IO_REQUEST header{SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};
  BYTE answer[272];
  const auto t0 = Clock::now();
  for (const auto& apdu : apdus) {
    DWORD length = sizeof answer;
    if (SCardTransmit(cardContext.hCard1, &header, apdu.data(), static_cast<DWORD>(apdu.size()), nullptr, answer,
                      &length) != SCARD_S_SUCCESS)
      return -1;
  }
  return secondsSince(t0);
}

struct Row {
  const char* name;
  Operation operation;
};

const Row kPinPadRows[] = {
    {"DoCheckTAC", card_DoCheckTAC},
    {"DoTransferTAC", card_DoTransferTAC},
    {"DoNBTransferTAC", card_DoNBTransferTAC},
    {"DoPayTaxTAC", card_DoPayTaxTAC},
    {"DoPayFeeTAC", card_DoPayFeeTAC},
    {"DoPayMoneyTAC", card_DoPayMoneyTAC},
    {"GenTransferAccData", card_GenTransferAccData},
};

// Part 1; false when a transaction failed.
bool pinPadReader(vcard::testsupport::TestCard& card, int rounds, bench::Goals& goals) {
  auto& ui = tk::headless::install();
  ui.setTimeLimit(1e9);
  int64_t status = page(card_SetReaderType("3"));
  // The tax payment's detailed window verifies the remembered PIN.
  status = page(card_VerifyPIN(kPin));
  if (!check(status, "VerifyPIN")) return false;

  std::printf("\nReader type 3: the PIN-pad window's exchange (VERIFY, then the TAC command), %d rounds, medians\n",
              rounds);
  std::printf("%-20s %9s %11s %11s %9s %9s\n", "transaction", "wait s", "card ms", "raw ms", "card/raw", "APDUs");
  bool ok = true;
  double worst = 0;
  for (const Row& row : kPinPadRows) {
    std::vector<double> waits, cards, raws;
    size_t apdus = 0;
    std::vector<vcard::Bytes> log;
    for (int r = 0; r < rounds && ok; ++r) {
      // The raw APDUs of the last round first every other round, so that
      // neither side always comes after the other.
      if (r % 2 == 1) raws.push_back(sendRaw(log));
      card.card().clearLog();
      const double v0 = ui.clock().now();
      const auto t0 = Clock::now();
      status = page(row.operation(kPin));
      cards.push_back(secondsSince(t0));
      waits.push_back(ui.clock().now() - v0);
      if (!check(status, row.name)) {
        ok = false;
        break;
      }
      log = card.card().apduLog();
      apdus = log.size();
      if (r % 2 == 0) raws.push_back(sendRaw(log));
      if (raws.back() < 0) {
        std::fprintf(stderr, "transaction_bench: raw SCardTransmit failed\n");
        return false;
      }
    }
    if (!ok) break;
    const double ratio = median(cards) / median(raws);
    worst = std::max(worst, ratio);
    std::printf("%-20s %9.3f %11.3f %11.3f %9.3f %9zu\n", row.name, median(waits), median(cards) * 1000,
                median(raws) * 1000, ratio, apdus);
  }
  tk::headless::uninstall();
  if (ok) {
    std::printf("the wait is the window's, not the card's\n");
    goals.under("card layer over raw APDUs, worst transaction", worst, 1.05, "");
  }
  return ok;
}

// Part 2: the renderer's window, the card out and back, a real click.
class PressTimes final : public tk::Backend {
 public:
  explicit PressTimes(std::shared_ptr<tk::RendererBackend> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<tk::WindowPeer> makePeer(tk::Window& w) override { return inner_->makePeer(w); }
  void activateApplication() override { inner_->activateApplication(); }
  void modalStarted(tk::Window& w) override { inner_->modalStarted(w); }
  void modalEnded(tk::Window& w) override { inner_->modalEnded(w); }
  tk::ModalEvent waitForEvent(tk::Window& w, std::optional<double> deadline) override {
    tk::ModalEvent e = inner_->waitForEvent(w, deadline);
    if (e.type == tk::ModalEvent::Type::ButtonPress) lastPress = Clock::now();
    return e;
  }
  Clock::time_point lastPress{};

 private:
  std::shared_ptr<tk::RendererBackend> inner_;
};

struct ConfirmRow {
  const char* name;
  Operation operation;
  const char* title;
  int contentHeight;
  tk::Rect confirm;
};

const ConfirmRow kConfirmRows[] = {
    {"DoTransferTAC", card_DoTransferTAC, "轉出資料確認", 250, {90, 95, 50, 30}},
    {"DoInquiryTAC", card_DoInquiryTAC, "交易確認 Transaction confirmation", 250, {90, 120, 100, 30}},
};

bool ordinaryReader(vcard::testsupport::TestCard& card, int rounds, bench::Goals& goals) {
  if (!std::getenv("DISPLAY")) {
    std::printf("\nReader type 1: skipped (no DISPLAY)\n");
    return true;
  }
  ::setenv("KELWEBATM_RENDERER", BENCH_RENDERER, 0);
  auto timing = std::make_shared<PressTimes>(tk::makeRendererBackend());
  tk::useBackend(timing);
  int64_t status = page(card_SetReaderType("1"));
  std::printf("\nReader type 1: confirm pressed after the card was pulled out and put back, %d rounds\n", rounds);
  std::printf("%-20s %14s %14s %14s\n", "transaction", "press->return", "click->return", "mandated wait");
  bool ok = true;
  double worst = 0;
  for (const ConfirmRow& row : kConfirmRows) {
    std::vector<double> fromPress, fromClick;
    for (int r = 0; r < rounds && ok; ++r) {
      std::atomic<bool> clicked{false};
      Clock::time_point clickedAt{};
      std::thread customer([&] {
        const auto w = findWindow(row.title, 20);
        if (!w) return;
        // Out for longer than a tick, so that the window sees it go.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!card.remove()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        if (!card.insert()) return;
        const int x = w->x + static_cast<int>(row.confirm.x + row.confirm.width / 2);
        const int y = w->y + static_cast<int>(row.contentHeight - row.confirm.y - row.confirm.height / 2);
        // Enabled by the next tick: a click before it does nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        for (int i = 0; i < 5; ++i) {
          const auto t = Clock::now();
          clickAt(x, y);
          if (!findWindow(row.title, 0.2)) {
            clickedAt = t;
            clicked = true;
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
      });
      status = page(row.operation(kPin));
      const auto returned = Clock::now();
      customer.join();
      if (!check(status, row.name) || !clicked) {
        if (!clicked) std::fprintf(stderr, "transaction_bench: the confirm click did not close %s\n", row.title);
        ok = false;
        break;
      }
      fromPress.push_back(std::chrono::duration<double>(returned - timing->lastPress).count());
      fromClick.push_back(std::chrono::duration<double>(returned - clickedAt).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!ok) break;
    const double worstHere = *std::max_element(fromPress.begin(), fromPress.end());
    worst = std::max(worst, worstHere);
    std::printf("%-20s %12.3f s %12.3f s %12.3f s   (worst press->return %.3f s)\n", row.name, median(fromPress),
                median(fromClick), 1.0, worstHere);
  }
  tk::useBackend(nullptr);
  if (ok) goals.under("press to return, worst", worst, 1.1, " s");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
  if (!vcard::testsupport::readerListed(kReader0)) {
    std::fprintf(stderr, "transaction_bench: no pcscd with the virtual readers: run under devkit/services/with-pcscd.sh\n");
    return 2;
  }
  vcard::testsupport::TestCard card("default");
  if (!card.insert() || !prepareSession() || !connect()) return 2;
  const std::string only = argc > 2 ? argv[2] : "";
  bench::Goals goals;
  bool ok = only == "confirm" || pinPadReader(card, rounds, goals);
  (void)card_DisconnectCard();
  ok = ok && (only == "pinpad" || (connect() && ordinaryReader(card, 3, goals)));
  (void)card_DisconnectCard();
  (void)card_DisconnectDriver();
  return ok ? goals.exitStatus() : 2;
}
